/*
 * Shows and edits one record of the collections set in a form. Load asks the core for the current
 * record's form data, Show writes that data into the widgets, and Data reads every widget back
 * into a struct that Save hands to the core. The constructor lays out the form, binds commands
 * (most of them a single core command on the document's collections set) and connects every edit
 * to the modified flag; m_loading keeps Show's own text changes from counting as edits.
 * Species-name typing goes through TypingHelp on the document's pick list, with m_lastSpecies
 * holding the name as it was before the latest keystroke, and up to six proposal labels under the
 * name. Moves are announced to the other views through NotifyMoved, and their notices come back
 * through OnUpdate.
 */
#include "gui/views/CCollectionsFormView.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/batch/CountryFillNC.h"
#include "core/batch/GridReferenceCommandsNC.h"
#include "core/batch/SpeciesNameCommandsNC.h"
#include "core/darwincore/DarwinCoreNC.h"
#include "core/db/FieldRulesNC.h"
#include "core/edits/FieldEditCommandsNC.h"
#include "core/engine/CEngineError.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/import/CsvImportNC.h"
#include "core/namecheck/NameCheckCommandsNC.h"
#include "core/port/CUserInteractionNC.h"
#include "core/views/CheckDataCommandNC.h"
#include "core/views/ListsNC.h"
#include "core/views/SelectionDeletionNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/dialogs/CDialogNameReviewNC.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/LabelPrintingNC.h"
#include "ui_CCollectionsFormView.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace nc {

namespace {
// Converts between std::string and QString, treating the std::string as UTF-8 in both directions.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}
} // namespace

CCollectionsFormView::CCollectionsFormView(CAppContextNC& context, CNerivoCollectionsDoc& doc,
                                           QWidget* parent)
    : CRecordFormViewNC(context, doc, &CNerivoCollectionsDoc::m_collectionsChanged, parent),
      m_ui(std::make_unique<Ui::CCollectionsFormView>()) {
    m_ui->setupUi(this);
    m_focusField = m_ui->speciesName;
    m_ui->herbarLocation->setVisible(false);
    m_ui->herbarLocationLabel->setVisible(false);
    // Height the window has to spare goes to the long text boxes, and they give way first when
    // it is low (down to two lines; they scroll inside); the other rows keep their height.
    for (QPlainTextEdit* e : {m_ui->locality, m_ui->notes, m_ui->proposalText, m_ui->rationale}) {
        // The minimum is two lines plus 8 pixels; with a line spacing of 16 that gives 40 pixels.
        e->setMinimumHeight(fontMetrics().lineSpacing() * 2 + 8);
        // The Ignored vertical policy lets the layout shrink the box below its size hint, down to
        // the minimum set just above.
        e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        // The grid row of each long text box gets stretch 1, so spare height is shared among those
        // rows only; every other row keeps stretch 0.
        m_ui->grid->getItemPosition(m_ui->grid->indexOf(e), &row, &column, &rowSpan, &columnSpan);
        m_ui->grid->setRowStretch(row, 1);
    }
    // The second page is shorter: its fields stay together at the top, the habitat four lines high.
    m_ui->habitat->setFixedHeight(fontMetrics().lineSpacing() * 4 + 10);
    // rowCount() is one past the last used row. The stretch on that empty row absorbs the spare
    // height and pushes the page's fields to the top.
    m_ui->grid2->setRowStretch(m_ui->grid2->rowCount(), 1);
    // The second page: what labels and checks need besides the specimen itself.
    for (std::string_view term : BasisOfRecordTerms())
        m_ui->basisOfRecord->addItem(QString::fromUtf8(term.data(), static_cast<qsizetype>(term.size())));
    // The width of "MMMM" plus 12 pixels leaves room for a two-letter code and the frame's
    // margins.
    m_ui->countryCode->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MMMM")) + 12);
    m_ui->countryCode->setToolTip(QStringLiteral("Two letters of ISO 3166-1, for example DE"));
    m_ui->occurrenceId->setToolTip(
        QStringLiteral("Given by the program when the record is made; it never changes"));
    // ClickFocus keeps Tab from stopping on the occurrence id, which only the program fills.
    m_ui->occurrenceId->setFocusPolicy(Qt::ClickFocus);
    Colour(m_ui->occurrenceId, QColor(240, 240, 240));
    // ShowProposals reads help.proposals at the same six positions as these labels.
    m_proposals = {m_ui->proposal0, m_ui->proposal1, m_ui->proposal2,
                   m_ui->proposal3, m_ui->proposal4, m_ui->proposal5};
    for (QLabel* l : m_proposals) {
        l->setVisible(false);
        l->setStyleSheet(QStringLiteral("color: rgb(90,90,90);"));
        // The filter on each label lets a double-click take that label's name into the species
        // field.
        l->installEventFilter(this);
        l->setToolTip(QStringLiteral("Double-click to take this work name"));
    }
    // The filter on the species edit catches Ctrl+Up and Ctrl+Down for stepping through the pick
    // list.
    m_ui->speciesName->installEventFilter(this);
    // The form's Undo key wins over the edits' own binding of it (delete the line, on X11).
    for (QWidget* w : findChildren<QLineEdit*>())
        w->installEventFilter(this);
    for (QWidget* w : findChildren<QPlainTextEdit*>())
        w->installEventFilter(this);
    Colour(m_ui->sortInfo, QColor(0, 0, 255), Qt::white);

    AddSaveAndUndo();
    AddCleanOnlyAction(CommandId::NewRecord, [this] { NewRecord(true); });
    AddCleanOnlyAction(CommandId::CopyRecord, [this] { NewRecord(false); });
    AddMoves();
    // Paging moves by the rows the collections list shows, or by 20 when no such list is open.
    AddAction(CommandId::PageDown, [this] { MoveBy(PageRows()); });
    AddAction(CommandId::PageUp, [this] { MoveBy(-PageRows()); });
    AddCleanOnlyAction(CommandId::ToggleSelection, [this] { ToggleSelection(); });
    AddCleanOnlyAction(CommandId::Jump, [this] { Jump(JumpKind::Ask); });
    AddCleanOnlyAction(CommandId::RepeatJump, [this] { Jump(JumpKind::Repeat); });
    AddSwitchView();
    // The record's own name and components: the form's texts change, the record is saved as usual.
    AddAction(CommandId::SplitSpeciesName, [this] {
        // Only the five name components are written back into the form. The other fields keep
        // their texts, and the change reaches the database only through Save.
        CCollectionsFormData d = Data();
        SplitSpeciesNameInForm(m_context.port, d);
        m_ui->family->setText(Q(d.family));
        m_ui->genus->setText(Q(d.genus));
        m_ui->epithet->setText(Q(d.epithet));
        m_ui->subspecies->setText(Q(d.subspecies));
        m_ui->variety->setText(Q(d.variety));
        SetModified(true);
    });
    AddAction(CommandId::ConstructSpeciesName, [this] {
        CCollectionsFormData d = Data();
        ConstructSpeciesNameInForm(m_context.port, d);
        m_ui->speciesName->setText(Q(d.speciesName));
        // Updating m_lastSpecies means the next keystroke's typing help compares against the
        // constructed name rather than the old one.
        m_lastSpecies = d.speciesName;
        SetModified(true);
    });
    // The commands on the records of the filter: one core command each.
    AddRecordCommands(FilterSortSearchCommands());
    AddRecordCommands({
        {CommandId::DeleteRecord, DeleteRecordCommand},
        {CommandId::DeleteAllShown, DeleteAllShownCommand},
        {CommandId::DeleteDuplicates, DeleteDuplicatesCommand},
        {CommandId::ImportCsv, ImportCsvCommand},
        {CommandId::ImportDarwinCore, ImportDarwinCoreCommand},
        {CommandId::SplitAllSpeciesNames, SplitAllSpeciesNamesCommand},
        {CommandId::LiftNames, LiftNamesCommand, true},
        {CommandId::CalculateGridReferences, CalculateGridReferencesCommand, true},
        {CommandId::CalculateCoordinates, CalculateCoordinatesCommand, true},
        {CommandId::FillCountry, FillCountryCommand},
        {CommandId::SetFieldEntries, SetFieldEntriesCommand},
        {CommandId::CopyContents, CopyContentsCommand},
        {CommandId::CalculateFieldEntries, CalculateFieldEntriesCommand},
        {CommandId::TrimFieldValues, TrimFieldValuesCommand},
        {CommandId::ChangeCharactersCase, ChangeFieldCaseCommand},
        {CommandId::StandardiseDateFormat, StandardiseDateFormatCommand},
        {CommandId::ListSelectedFields, ListSelectedFieldsCommand},
        {CommandId::ListMissingEntries, ListMissingEntriesCommand},
        {CommandId::CheckData, CheckDataCommand},
        {CommandId::CheckNames,
         [this](const CCommandContextNC& c, CRecordSet& set) { return CheckNamesInWindow(c, set, this); }},
        {CommandId::LoadChecklist,
         [](const CCommandContextNC& c, CRecordSet&) { return LoadChecklistCommand(c); }},
        {CommandId::PrintLabels, PrintLabelsCommand},
        {CommandId::ComparePairOfFields, ComparePairOfFieldsCommand, true},
        {CommandId::ExportDarwinCore, ExportDarwinCoreCommand},
    });
    ConnectRecordButtonsOf(*m_ui);

    // Every edit sets the modified flag.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e != m_ui->speciesName) connect(e, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    // textChanged also fires on setPlainText, which is why this handler checks m_loading while the
    // line edits need no such guard.
    for (QPlainTextEdit* e : findChildren<QPlainTextEdit*>())
        connect(e, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_loading) SetModified(true);
        });
    // clicked fires only for the user, so setChecked in Show does not mark the record as changed.
    for (QCheckBox* c : {m_ui->selection, m_ui->changed})
        connect(c, &QCheckBox::clicked, this, [this] { SetModified(true); });
    // activated fires only on a choice by the user, not when Show sets the current text.
    connect(m_ui->basisOfRecord, &QComboBox::activated, this, [this] { SetModified(true); });
    connect(m_ui->speciesName, &QLineEdit::textEdited, this, &CCollectionsFormView::OnSpeciesEdited);
    // The editable box unlocks the original species name; light green marks that field as
    // read-only.
    connect(m_ui->editable, &QCheckBox::toggled, this, [this](bool on) {
        m_ui->spNameOriginal->setReadOnly(!on);
        Colour(m_ui->spNameOriginal, on ? QColor(Qt::white) : QColor(240, 255, 240));
    });

    // If the dataset cannot be opened, a message is shown and the form is still built. Load then
    // returns early because the set is not open.
    try {
        CollectionsFormInitialUpdate(context.port, context.settings, doc, context.state.currentDatabasePath);
    } catch (const CEngineError& e) {
        context.port.ShowMessage("Error 714589: Cannot open dataset.\n" + e.Description());
    }
    // toggled fires only on a real change, so the colour is also set explicitly for the case where
    // the box was already unchecked.
    m_ui->editable->setChecked(false);
    Colour(m_ui->spNameOriginal, QColor(240, 255, 240));
    Load();
}

CCollectionsFormView::~CCollectionsFormView() = default;

CRecordSet* CCollectionsFormView::RecordSet() const {
    return &m_doc.Collections();
}

CCollectionsFormData CCollectionsFormView::Data() const {
    CCollectionsFormData d;
    d.family = S(m_ui->family->text());
    d.genus = S(m_ui->genus->text());
    d.epithet = S(m_ui->epithet->text());
    d.subspecies = S(m_ui->subspecies->text());
    d.variety = S(m_ui->variety->text());
    d.speciesName = S(m_ui->speciesName->text());
    d.spNameOriginal = S(m_ui->spNameOriginal->text());
    d.collectionNumber = S(m_ui->collectionNumber->text());
    d.date = S(m_ui->date->text());
    d.collector = S(m_ui->collector->text());
    d.latitude = S(m_ui->latitude->text());
    d.longitude = S(m_ui->longitude->text());
    d.gridRef = S(m_ui->gridRef->text());
    d.altitude = S(m_ui->altitude->text());
    d.locality = S(m_ui->locality->toPlainText());
    d.herbarId = S(m_ui->herbarId->text());
    d.herbarLocation = S(m_ui->herbarLocation->text());
    d.sourceProvider = S(m_ui->sourceProvider->text());
    d.notes = S(m_ui->notes->toPlainText());
    d.proposal = S(m_ui->proposalText->toPlainText());
    d.rationale = S(m_ui->rationale->toPlainText());
    d.selection = m_ui->selection->isChecked();
    d.changed = m_ui->changed->isChecked();
    d.country = S(m_ui->country->text());
    d.countryCode = S(m_ui->countryCode->text());
    d.stateProvince = S(m_ui->stateProvince->text());
    d.habitat = S(m_ui->habitat->toPlainText());
    d.determiner = S(m_ui->determiner->text());
    d.determinationDate = S(m_ui->determinationDate->text());
    d.coordinateUncertainty = S(m_ui->coordinateUncertainty->text());
    d.basisOfRecord = S(m_ui->basisOfRecord->currentText());
    d.duplicates = S(m_ui->duplicates->text());
    // The id comes from the stored value, not from the edit, so the placeholder text that a new
    // record shows never reaches the saved data.
    d.occurrenceId = m_shownOccurrenceId;
    return d;
}

void CCollectionsFormView::Show(const CCollectionsFormData& d) {
    // While m_loading is true, the textChanged signals from setPlainText below do not mark the
    // record as modified.
    m_loading = true;
    m_ui->family->setText(Q(d.family));
    m_ui->genus->setText(Q(d.genus));
    m_ui->epithet->setText(Q(d.epithet));
    m_ui->subspecies->setText(Q(d.subspecies));
    m_ui->variety->setText(Q(d.variety));
    m_ui->speciesName->setText(Q(d.speciesName));
    m_ui->spNameOriginal->setText(Q(d.spNameOriginal));
    m_ui->collectionNumber->setText(Q(d.collectionNumber));
    m_ui->date->setText(Q(d.date));
    m_ui->collector->setText(Q(d.collector));
    m_ui->latitude->setText(Q(d.latitude));
    m_ui->longitude->setText(Q(d.longitude));
    m_ui->gridRef->setText(Q(d.gridRef));
    m_ui->altitude->setText(Q(d.altitude));
    m_ui->locality->setPlainText(Q(d.locality));
    m_ui->herbarId->setText(Q(d.herbarId));
    m_ui->herbarLocation->setText(Q(d.herbarLocation));
    m_ui->sourceProvider->setText(Q(d.sourceProvider));
    m_ui->notes->setPlainText(Q(d.notes));
    m_ui->proposalText->setPlainText(Q(d.proposal));
    m_ui->rationale->setPlainText(Q(d.rationale));
    m_ui->selection->setChecked(d.selection);
    m_ui->changed->setChecked(d.changed);
    m_ui->country->setText(Q(d.country));
    m_ui->countryCode->setText(Q(d.countryCode));
    m_ui->stateProvince->setText(Q(d.stateProvince));
    m_ui->habitat->setPlainText(Q(d.habitat));
    m_ui->determiner->setText(Q(d.determiner));
    m_ui->determinationDate->setText(Q(d.determinationDate));
    m_ui->coordinateUncertainty->setText(Q(d.coordinateUncertainty));
    // A value outside the list (an old file, another program) is shown as it is, never replaced.
    if (m_ui->basisOfRecord->findText(Q(d.basisOfRecord)) < 0)
        m_ui->basisOfRecord->addItem(Q(d.basisOfRecord));
    m_ui->basisOfRecord->setCurrentText(Q(d.basisOfRecord));
    m_ui->duplicates->setText(Q(d.duplicates));
    m_shownOccurrenceId = d.occurrenceId;
    m_ui->occurrenceId->setText(Q(d.occurrenceId));
    m_ui->shortInfo->setText(Q(d.shortInfo));
    // Each record shown starts with the original name locked again.
    m_ui->editable->setChecked(false);
    // Typing help on the next keystroke starts from the name just loaded.
    m_lastSpecies = d.speciesName;
    m_loading = false;
}

void CCollectionsFormView::Load() {
    m_newRecord = false; // the record of the set is shown again: an unsaved New is abandoned
    CCollectionsSet& set = m_doc.Collections();
    // When the set is closed, the widgets and the modified flag keep whatever they held before.
    if (!set.IsOpen()) return;
    const CCollectionsFormData d = ShowCollectionsRecord(m_context.port, m_doc, this);
    Show(d);
    // The core's readable flag decides whether the fields can be edited for this record.
    SetReadable(d.readable);
    ShowFilterAndSort(m_ui->filterInfo, m_ui->sortInfo);
    SetModified(false);
}

// Returns true when the core has reread the record itself. Otherwise the set's current record is
// loaded again and false is returned.
bool CCollectionsFormView::Reread() {
    if (RereadCollectionsRecord(m_context.port, m_doc, this)) return true;
    Load();
    return false;
}

void CCollectionsFormView::SetReadable(bool readable) {
    m_readable = readable;
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e != m_ui->spNameOriginal && e != m_ui->occurrenceId) e->setReadOnly(!readable);
    m_ui->basisOfRecord->setEnabled(readable);
    for (QPlainTextEdit* e : findChildren<QPlainTextEdit*>())
        e->setReadOnly(!readable);
    for (QCheckBox* c : {m_ui->selection, m_ui->changed, m_ui->editable})
        c->setEnabled(readable);
    // An unreadable record locks the original name even if the editable box was on.
    if (!readable) m_ui->spNameOriginal->setReadOnly(true);
}

int CCollectionsFormView::PageRows() const {
    // The first open collections list view gives the page size; for example, a list showing 35
    // rows makes Page Down move 35 records.
    for (CViewNC* v : m_doc.Views())
        if (v->Kind() == ViewKind::CollectionsList)
            if (auto* list = dynamic_cast<CListViewNC*>(v)) return list->Model().VisibleRows();
    return 20;
}

void CCollectionsFormView::ModifiedChanged(bool modified) {
    // When the flag is cleared, for example by Load or Save, an empty help clears and hides all
    // proposal labels.
    if (!modified) {
        CTypingHelp none;
        ShowProposals(none);
    }
}

void CCollectionsFormView::ShowProposals(const CTypingHelp& help) {
    // An empty line takes no room: the form fits a low screen while no name is being typed.
    for (size_t i = 0; i < m_proposals.size(); ++i) {
        m_proposals[i]->setText(Q(help.proposals[i]));
        // A label with no text is hidden, so only real proposals take up room.
        m_proposals[i]->setVisible(!m_proposals[i]->text().isEmpty());
    }
}

void CCollectionsFormView::ApplyTypingHelp(const CTypingHelp& help) {
    if (help.completed) {
        m_ui->speciesName->setText(Q(help.name));
        // typedLength counts bytes of the UTF-8 name, so the prefix is converted to count UTF-16
        // units as the edit does. For example, in "Ährenkraut" with typedLength 3, the bytes "Äh"
        // become 2 units.
        const int typed =
            static_cast<int>(QString::fromStdString(help.name.substr(0, help.typedLength)).size());
        // The selection starts at the end and has a negative length, so it runs back to the typed
        // part with the cursor after it. For "Abies alba" with 3 typed, the selection starts at 10
        // with length -7, so "es alba" is selected and the next key replaces it.
        m_ui->speciesName->setSelection(static_cast<int>(Q(help.name).size()),
                                        typed - static_cast<int>(Q(help.name).size()));
    }
    if (help.proposalsChanged) ShowProposals(help);
    // m_lastSpecies takes the edit's actual text, including any completion, as the base for the
    // next keystroke.
    m_lastSpecies = S(m_ui->speciesName->text());
}

void CCollectionsFormView::OnSpeciesEdited(const QString& text) {
    // Whether name matching respects case follows the form's case checkbox.
    const CTypingHelp help =
        TypingHelp(m_doc.PickList(), m_lastSpecies, S(text), m_ui->caseSensitive->isChecked());
    ApplyTypingHelp(help);
    SetModified(true);
}

bool CCollectionsFormView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        // The form's Undo key is never the edits' (on X11 they take it to delete the line):
        // the edit does not claim it, so the shortcut reaches Undo, and a key press left over
        // while Undo is disabled changes nothing.
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the child widgets are affected. Ignoring ShortcutOverride lets the key reach the
        // Undo shortcut, and returning true swallows the leftover key press.
        if (watched != this && QKeySequence(key->keyCombination()) == undoAction->shortcut()) {
            if (event->type() == QEvent::ShortcutOverride) event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QLabel* l : m_proposals)
            if (watched == l && !l->text().isEmpty()) {
                m_ui->speciesName->setText(l->text());
                m_lastSpecies = S(l->text());
                SetModified(true);
                return true;
            }
    }
    // Stepping works only on a readable record, so a read-only name cannot be replaced this way.
    if (watched == m_ui->speciesName && event->type() == QEvent::KeyPress && m_readable) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            ApplyTypingHelp(StepWorkName(m_doc.PickList(), S(m_ui->speciesName->text()),
                                         key->key() == Qt::Key_Down ? 1 : -1));
            // Everything is selected so that typing replaces the whole stepped name.
            m_ui->speciesName->selectAll();
            SetModified(true);
            return true;
        }
    }
    // All other events go on to the default handling of the watched object.
    return QWidget::eventFilter(watched, event);
}

void CCollectionsFormView::NotifyMoved() {
    CCollectionsSet& set = m_doc.Collections();
    // The hint carries the set's current record (id, bookmark, date, species name and collection
    // number) so other views can follow the move.
    CZelle hint;
    hint.id = set.m_ID;
    hint.bookmark = set.GetBookmark();
    hint.texts[HintText::Date] = set.m_Date;
    hint.texts[HintText::SpeciesName] = set.m_SpeciesName;
    hint.texts[HintText::CollectionNumber] = set.m_CollectionNumber;
    m_doc.UpdateAllViews(this, Notice::RecordMoved, hint);
}

bool CCollectionsFormView::Save() {
    CCollectionsFormData d = Data();
    // A form started by New or Copy goes to the core as an insert; any other form updates the
    // shown record.
    const bool saved = m_newRecord ? SaveNewCollectionsRecord(m_context.port, m_doc, this, d)
                                   : SaveCollectionsForm(m_context.port, m_doc, this, d);
    // After a failed save, the texts and the modified flag stay as they were, so nothing typed is
    // lost.
    if (!saved) return false;
    Load();
    m_ui->speciesName->setFocus();
    // The cursor goes to the end of the species name without selecting anything.
    m_ui->speciesName->end(false);
    return true;
}

void CCollectionsFormView::NewRecord(bool reset) {
    if (!ReadyForCommand()) return;
    // Nothing is written yet: Save writes the record, Undo shows again the record that was shown.
    Show(NewCollectionsFormData(m_doc.Collections(), reset));
    // Only the edit shows this placeholder; Data takes the id from m_shownOccurrenceId, which Show
    // set from the new form data.
    m_ui->occurrenceId->setText(QStringLiteral("(given when the record is saved)"));
    // The flag sends the next Save to the insert path, and Load clears it again, which drops an
    // unsaved new record.
    m_newRecord = true;
    SetModified(true);
    m_ui->speciesName->setFocus();
    m_ui->speciesName->selectAll();
}

void CCollectionsFormView::ToggleSelection() {
    if (!ReadyForCommand()) return;
    // The form reloads only when the command reports that it changed the record.
    if (ToggleSelectionCommand(Context(), m_doc.Collections())) Load();
}

void CCollectionsFormView::Jump(JumpKind kind) {
    int64_t bookmark = 0;
    // After a successful jump, Load shows the record where the set now stands.
    if (JumpByDistance(Context(), kind, m_doc.Collections(), bookmark)) Load();
}

QWidget* CCollectionsFormView::DetachButtonRow() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("recordButtonBar"));
    auto* row = new QHBoxLayout(bar);
    // The bar keeps the grid's left and right margins, with 4 pixels above and below.
    row->setContentsMargins(m_ui->infoGrid->contentsMargins().left(), 4,
                            m_ui->infoGrid->contentsMargins().right(), 4);
    m_ui->infoGrid->removeItem(m_ui->buttonRow);
    // Draining with takeAt(0) until it returns null moves each widget into the bar, which
    // reparents it. Only the layout items are deleted, not the widgets.
    while (QLayoutItem* item = m_ui->buttonRow->takeAt(0)) {
        if (QWidget* w = item->widget()) row->addWidget(w);
        delete item;
    }
    delete m_ui->buttonRow;
    // The deleted layout is nulled in m_ui, so no later code may use buttonRow. The returned bar
    // has no parent, and its new owner is whoever places it.
    m_ui->buttonRow = nullptr;
    return bar;
}

void CCollectionsFormView::OnUpdate(CViewNC* sender, int code, const CZelle& hint) {
    // The core decides from the sender, the code and the hint whether a notice needs the record
    // shown again.
    if (CollectionsFormOnUpdate(m_context.port, m_doc, sender, code, hint)) Load();
}

} // namespace nc

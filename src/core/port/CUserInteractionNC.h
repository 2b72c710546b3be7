#pragma once
// The interaction port: the only way core code speaks to the user. The windows
// implement it with message boxes and dialogs, the tests with a script, the
// command-line tool from its flags.
#include <cstdint>
#include <optional>
#include <string>

namespace nc {

class CNerivoCollectionsDoc;
class CTableau;
class CViewNC;

// The dialog models; each lives beside the command that fills it.
struct CCalculateDialogModel;
struct CCheckDataDialogModel;
struct CConfirmDialogModel;
struct CCopyContentsDialogModel;
struct CDialogDarwinCoreNC;
struct CDialogMergeControlModel;
struct CDialogOpenTwoDatabasesModel;
struct CErsetzenDialogModel;
struct CFieldCaseDialogModel;
struct CFilterDialogModel;
struct CFilterFileDialogModel;
struct CGridDialogModel;
struct CJumpDialogModel;
struct CListFieldsDialogModel;
struct CMissingEntriesDialogModel;
struct CSearchDialogModel;
struct CSetFieldEntryDialogModel;
struct CSortDialogModel;

enum class MessageIcon { None, Information, Warning, Error, Question };
// SaveDiscardCancel: the question before a window with unsaved edits closes.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, SaveDiscardCancel };
enum class Answer { Ok, Cancel, Yes, No, Save, Discard };

// What a progress counts.
enum class ProgressUnit { Records, Bytes };

struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string defaultExtension; // without the dot: "mdb"
    std::string initialName;      // "*.mdb" or a path
    std::string filter;           // "NerivoCollections databases (*.mdb)"
    bool mustExist = false;
    bool confirmOverwrite = false;
};

// One Visit per dialog model: a port that shows dialogs implements every one, so a model
// without its dialog does not compile. Each answers true on OK.
class CDialogModelVisitorNC {
public:
    virtual ~CDialogModelVisitorNC() = default;
    virtual bool Visit(CCalculateDialogModel& model) = 0;
    virtual bool Visit(CCheckDataDialogModel& model) = 0;
    virtual bool Visit(CConfirmDialogModel& model) = 0;
    virtual bool Visit(CCopyContentsDialogModel& model) = 0;
    virtual bool Visit(CDialogDarwinCoreNC& model) = 0;
    virtual bool Visit(CDialogMergeControlModel& model) = 0;
    virtual bool Visit(CDialogOpenTwoDatabasesModel& model) = 0;
    virtual bool Visit(CErsetzenDialogModel& model) = 0;
    virtual bool Visit(CFieldCaseDialogModel& model) = 0;
    virtual bool Visit(CFilterDialogModel& model) = 0;
    virtual bool Visit(CFilterFileDialogModel& model) = 0;
    virtual bool Visit(CGridDialogModel& model) = 0;
    virtual bool Visit(CJumpDialogModel& model) = 0;
    virtual bool Visit(CListFieldsDialogModel& model) = 0;
    virtual bool Visit(CMissingEntriesDialogModel& model) = 0;
    virtual bool Visit(CSearchDialogModel& model) = 0;
    virtual bool Visit(CSetFieldEntryDialogModel& model) = 0;
    virtual bool Visit(CSortDialogModel& model) = 0;
};

// The controls of one dialog as plain data. Each dialog has its model class; the
// windows show the matching dialog, the tests fill the model from a script.
struct CDialogModel {
    virtual ~CDialogModel() = default;
    // Hands the model to the visitor's Visit of its own class.
    virtual bool Accept(CDialogModelVisitorNC& visitor) = 0;
};

// A finished list for the preview window of its document: rows run from -1 to rows - 1.
struct CPreviewListNC {
    const CTableau* table = nullptr;
    int columns = 0;
    int rows = 0;
    CNerivoCollectionsDoc* doc = nullptr;
    CViewNC* sender = nullptr; // the view the list was made in
};

class CUserInteractionNC {
public:
    virtual ~CUserInteractionNC() = default;

    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption = {},
                             MessageIcon icon = MessageIcon::None) = 0;
    // A question; returns the button the user chose.
    virtual Answer Ask(const std::string& text, const std::string& caption, Buttons buttons,
                       MessageIcon icon = MessageIcon::Question) = 0;
    // A file chooser; no value when the user cancelled.
    virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;

    // Shows the dialog of the model, filled from it; on OK the model holds the user's
    // choices and the answer is true.
    virtual bool RunDialog(CDialogModel& model) = 0;

    // Shows the list in its document's preview window, opened when the document has none;
    // false where nothing can show a list (the command line writes its lists to files).
    virtual bool ShowInPreview(const CPreviewListNC& /*list*/) { return false; }

    // Wait cursor; use CWaitCursor rather than calling these directly.
    virtual void BeginWait() {}
    virtual void EndWait() {}

    // Progress of a long loop: Step answers false when the user asked to stop. total and the
    // steps count records, or bytes of a file where its records are not known before it is read.
    virtual void ProgressStart(const std::string& /*caption*/, const std::string& /*table*/,
                               int64_t /*total*/, ProgressUnit /*unit*/) {}
    virtual bool ProgressStep(int64_t /*done*/) { return true; }
    virtual void ProgressEnd() {}
    // The remaining-time text of the running progress, shown until the next one.
    virtual void ProgressRemaining(const std::string& /*text*/) {}
    // False where nobody watches (output not a terminal): then no progress is reported or checked.
    virtual bool WantsProgress() const { return true; }
    // The least time between two steps that reach ProgressStep: a window needs only a few a second.
    virtual int ProgressIntervalMs() const { return 50; }
};

// Shows the wait cursor for the lifetime of the guard.
class CWaitCursor {
public:
    explicit CWaitCursor(CUserInteractionNC& port) : m_port(port) { m_port.BeginWait(); }
    ~CWaitCursor() { m_port.EndWait(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    CUserInteractionNC& m_port;
};

} // namespace nc

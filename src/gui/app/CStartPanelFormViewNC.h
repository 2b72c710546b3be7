#pragma once
// The start panel: the window shown when no data window is open. A frame box,
// kept centred, with the title, the database buttons, the view buttons, two
// pictures and the line that names the current database.
#include "core/app/CViewNC.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;

namespace nc {

struct CAppContextNC;

class CStartPanelFormViewNC : public QWidget, public CViewNC {
    Q_OBJECT
public:
    static constexpr int BoxWidth = 700;
    static constexpr int BoxHeight = 350;

    CStartPanelFormViewNC(CAppContextNC& context, QWidget* parent = nullptr);
    ~CStartPanelFormViewNC() override;

    void OnUpdate(CViewNC* sender, int code, const CZelle& hint) override;
    ViewKind Kind() const override { return ViewKind::StartPanel; }
    void ActivateFrame() override;

    // The frame box, centred in the panel.
    QRect FrameBox() const;
    QString DatabaseLine() const;
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* NewButton() const { return m_new; }
    // A view button ("Collections", ...) joins the panel once its view exists.
    QPushButton* AddViewButton(const QString& text);

signals:
    void openRequested();
    void newRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Place();
    void Refresh();
    QLabel* MakeLabel(const QString& text, const QFont& font);

    CAppContextNC& m_context;
    QRect m_box;
    QImage m_image1, m_image2;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_chooseDatabase;
    QLabel* m_chooseView;
    QLabel* m_current;
    QPushButton* m_open;
    QPushButton* m_new;
    std::vector<QPushButton*> m_viewButtons;
};

} // namespace nc

/*
 * Implements the rise prompt as a frameless, always-on-top window that shows without taking focus,
 * centred over the main form or the primary screen. The Space shortcut is created in showEvent and
 * deleted in hideEvent or the destructor. Pressing Space clicks the button, which runs the stored
 * callback and then closes the window.
 */
#include "plugins/testmethod/ui/run/TfrmMCL.h"

#include "ui_TfrmMCL.h"

#include "package/registry/Sys.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

namespace TestMethod {

TfrmMCL::TfrmMCL(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowDoesNotAcceptFocus)
    , ui(std::make_unique<Ui::TfrmMCL>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont font = ui->btn1->font();
    font.setPixelSize(20);
    ui->btn1->setFont(font);
    // The minimum size covers what the layout needs with the larger font.
    setMinimumSize(size().expandedTo(sizeHint()));
    connect(ui->btn1, &QPushButton::clicked, this, &TfrmMCL::btn1Click);
}

TfrmMCL::~TfrmMCL()
{
    m_callback = nullptr;
    DropHotKey();
}

void TfrmMCL::ShowPrompt()
{
    CentreOnMainWindow();
    show();
}

void TfrmMCL::ClosePrompt()
{
    close();
}

void TfrmMCL::CentreOnMainWindow()
{
    QWidget* main = nullptr;
    TSys& s = sys();
    if (s.IsRegistered(QString::fromLatin1(IMainForm::IID)))
        main = dynamic_cast<QWidget*>(s.MainForm());
    // With no main form, or an empty frame, the primary screen's available area is used instead.
    QRect area = main ? main->frameGeometry() : QRect();
    if (area.isEmpty() && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void TfrmMCL::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Guards against making a second shortcut when show events repeat.
    if (!m_hotKey) {
        m_hotKey = new QShortcut(QKeySequence(Qt::Key_Space), this);
        m_hotKey->setContext(Qt::ApplicationShortcut);
        connect(m_hotKey, &QShortcut::activated, ui->btn1, &QPushButton::click);
    }
}

void TfrmMCL::hideEvent(QHideEvent* event)
{
    DropHotKey();
    QWidget::hideEvent(event);
}

void TfrmMCL::DropHotKey()
{
    // Deleting null does nothing, so a hide without a show is harmless.
    delete m_hotKey;
    m_hotKey = nullptr;
}

void TfrmMCL::btn1Click()
{
    // The callback runs before close, while the window is still shown.
    if (m_callback)
        m_callback();
    close();
}

} // namespace TestMethod

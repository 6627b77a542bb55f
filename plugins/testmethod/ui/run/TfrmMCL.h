#pragma once

#include "plugins/testmethod/common/TestPanels.h"

#include <QWidget>

#include <functional>
#include <memory>

class QShortcut;

namespace Ui {
class TfrmMCL;
}

namespace TestMethod {

// The piston-rise prompt: a borderless window, always on top, centred on the
// main window, holding one button "看到活塞上升按空格键" that never takes the
// focus. While it is shown, Space pressed in any window of the program
// clicks the button (an application-wide shortcut that exists exactly while
// the prompt is shown; a key pressed in another program never reaches it).
// A click calls the callback, then closes the prompt.
class TfrmMCL : public QWidget, public IRisePrompt
{
    Q_OBJECT
public:
    explicit TfrmMCL(QWidget* parent = nullptr);
    ~TfrmMCL() override;

    void SetCallback(std::function<void()> callback) override { m_callback = std::move(callback); }
    void ShowPrompt() override;
    void ClosePrompt() override;
    bool IsShown() const override { return isVisible(); }

    // True while the Space shortcut exists.
    bool HotKeyActive() const { return m_hotKey != nullptr; }

protected:
    // FormShow: the Space shortcut is made.
    void showEvent(QShowEvent* event) override;
    // FormClose (and any hiding): the shortcut goes.
    void hideEvent(QHideEvent* event) override;

private:
    void btn1Click();
    void DropHotKey();
    void CentreOnMainWindow();

    std::unique_ptr<Ui::TfrmMCL> ui;
    std::function<void()> m_callback;
    QShortcut* m_hotKey = nullptr; // child of the prompt; exists exactly while it is shown
};

} // namespace TestMethod

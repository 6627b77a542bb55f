#pragma once

#include "package/intf/BaseIntf.h"

#include <QDialog>
#include <QFont>

// The base form of the system's windows and embedded panels: the house font
// (Noto Sans CJK SC, 12-pixel characters), window text on the button-face
// colour. A panel (IUI) calls SetFreeOnClose(true): it frees itself when it
// is closed, so a host never deletes a panel directly.
//
// Only a top-level form is a dialog for the keyboard: Escape closes it and
// Enter clicks its default button. An embedded form leaves both keys to the
// window it sits in (a container dialog's own buttons answer them), and its
// push buttons are no default buttons there, so neither key can close a
// hosted panel or click one of its buttons.
class QUENDA_EXPORT TfrmBaseForm : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBaseForm(QWidget* parent = nullptr);

    static QFont HouseFont();
    void SetFreeOnClose(bool freeOnClose);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // While embedded: none of the form's push buttons is (auto) default.
    void ClearDefaultButtons();
};

// Hosting an embedded panel: takes the panel's form, without border, into
// the host (filling it through the host's layout, made when it has none) and
// shows it. Returns the form.
QUENDA_EXPORT QWidget* HostUI(IUI* ui, QWidget* host);
// Dropping a hosted panel: hides it, takes it out of the host, lets go of the
// reference (ui becomes nullptr) and closes it, which frees it.
QUENDA_EXPORT void DropUI(IUI*& ui);

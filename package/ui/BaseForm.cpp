/*
 * Gives every form the house font and a button-face background, and keeps embedded forms out of
 * keyboard handling. Key presses pass to the host, and push buttons lose their default role
 * whenever the form becomes a child or is shown. HostUI and DropUI put a panel's form into a host
 * and take it out again.
 */
#include "package/ui/BaseForm.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {
const char* const kHouseFontFamily = "Noto Sans CJK SC";
const int kHouseFontPixels = 12; // px
} // namespace

TfrmBaseForm::TfrmBaseForm(QWidget* parent)
    : QDialog(parent)
{
    setFont(HouseFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
}

QFont TfrmBaseForm::HouseFont()
{
    QFont font{QString::fromLatin1(kHouseFontFamily)};
    font.setPixelSize(kHouseFontPixels);
    return font;
}

void TfrmBaseForm::SetFreeOnClose(bool freeOnClose)
{
    setAttribute(Qt::WA_DeleteOnClose, freeOnClose);
}

void TfrmBaseForm::keyPressEvent(QKeyEvent* event)
{
    // QWidget's handler ignores the event, so Escape and Enter propagate to the parent instead of
    // acting on this form.
    if (isWindow())
        QDialog::keyPressEvent(event);
    else
        QWidget::keyPressEvent(event); // ignored: it goes on to the host
}

void TfrmBaseForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange && !isWindow())
        ClearDefaultButtons();
    QDialog::changeEvent(event);
}

void TfrmBaseForm::showEvent(QShowEvent* event)
{
    if (!isWindow())
        ClearDefaultButtons(); // buttons made after the form was hosted
    QDialog::showEvent(event);
}

void TfrmBaseForm::ClearDefaultButtons()
{
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->window() != window())
            continue; // a window of its own that the form opened
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

QWidget* HostUI(IUI* ui, QWidget* host)
{
    if (!ui || !host)
        return nullptr;
    QWidget* form = ui->GetControl();
    if (!form)
        return nullptr;
    // Qt::Widget makes the form a plain child, with no frame and no window behaviour.
    form->setParent(host, Qt::Widget);
    QLayout* layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(form);
    form->show();
    return form;
}

void DropUI(IUI*& ui)
{
    // The caller's pointer is cleared first, and a null panel does nothing.
    IUI* panel = std::exchange(ui, nullptr);
    if (!panel)
        return;
    if (QWidget* form = panel->GetControl()) {
        form->hide();
        if (QWidget* host = form->parentWidget(); host && host->layout())
            host->layout()->removeWidget(form);
        // Detached, so deleting the host cannot delete the form before CloseUI frees it.
        form->setParent(nullptr);
    }
    panel->CloseUI();
}

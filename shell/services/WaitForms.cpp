#include "shell/services/WaitForms.h"

#include "shell/services/OwnedText.h"
#include "shell/services/TfrmProgress.h"

TWaitForms::TWaitForms(QWidget* centreOn)
    : m_centreOn(centreOn)
{
}

TWaitForms::~TWaitForms()
{
    Clear();
}

quint32 TWaitForms::ShowWait(const QString& caption, int steps)
{
    auto form = std::make_unique<TfrmProgress>(m_centreOn);
    form->SetText(OwnedText(caption));
    form->SetPosition(0);
    form->SetMax(steps);
    TfrmProgress* shown = form.get();
    const quint32 id = ++m_lastId;
    m_forms[id] = std::move(form);
    // Its caller goes on without returning to the event loop: the window is
    // on the screen before the caller's first step.
    shown->ShowPainted();
    return id;
}

TfrmProgress* TWaitForms::Form(quint32 id) const
{
    auto it = m_forms.find(id);
    return it == m_forms.end() ? nullptr : it->second.get();
}

void TWaitForms::SetWaitText(quint32 id, const QString& text)
{
    try {
        if (TfrmProgress* form = Form(id)) {
            form->SetText(OwnedText(text));
            form->PaintNow();
        }
    } catch (...) {
        // A wait window is only a courtesy: its failures never reach the caller.
    }
}

void TWaitForms::StepWait(quint32 id, const QString& text)
{
    try {
        if (TfrmProgress* form = Form(id)) {
            form->SetText(OwnedText(text));
            form->SetPosition(form->Position() + 1);
            form->PaintNow();
        }
    } catch (...) {
        // As SetWaitText.
    }
}

void TWaitForms::CloseWait(quint32 id)
{
    try {
        m_forms.erase(id);
    } catch (...) {
        // As SetWaitText.
    }
}

void TWaitForms::Clear()
{
    while (!m_forms.empty()) {
        auto last = std::prev(m_forms.end());
        std::unique_ptr<TfrmProgress> gone = std::move(last->second);
        m_forms.erase(last);
    }
}

#pragma once

// A stand-in operator for the modal windows a test starts.

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the modal windows that open while it lives: records each window's
// title and hands the window to the action (none: the window is cancelled).
class ModalDriver : public QObject
{
public:
    explicit ModalDriver(std::function<void(QDialog&)> action = {})
        : m_action(std::move(action))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            titles << dialog->windowTitle();
            if (m_action)
                m_action(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        m_timer.start(20);
    }
    QStringList titles;

private:
    std::function<void(QDialog&)> m_action;
    QTimer m_timer;
};

#pragma once

// Helpers of the administration dialogs' tests.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace shelltest {

// Runs the action on the next modal dialog that is not `current` (a dialog
// opened from another modal dialog).
inline void WhenOtherModal(QWidget* current, std::function<void(QWidget*)> action)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, current, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != current) {
            poll->stop();
            poll->deleteLater();
            action(modal);
        }
    });
    poll->start();
}

} // namespace shelltest

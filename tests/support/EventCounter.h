#pragma once

#include <QEvent>
#include <QObject>

// Counts the events of one type that reach the objects it watches
// (watch them with installEventFilter); lets every event through.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type type) : m_type(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == m_type ? 1 : 0;
        return false;
    }

private:
    QEvent::Type m_type;
};

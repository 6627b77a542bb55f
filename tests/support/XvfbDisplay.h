#pragma once
// An X server of a test's own (Xvfb) on a display it picks itself, and the
// environment of a program started on it with Qt's X11 platform.

#include <QElapsedTimer>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>

#include <memory>

class TXvfbDisplay
{
public:
    ~TXvfbDisplay() { Stop(); }

    // Where Xvfb is installed; empty when it is not.
    static QString ServerPath() { return QStandardPaths::findExecutable(QStringLiteral("Xvfb")); }

    // An X server with one screen of the size; false when it did not start.
    bool Start(QSize size)
    {
        m_server = std::make_unique<QProcess>();
        m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -displayfd: it picks a free display and writes its number to the descriptor.
        m_server->start(ServerPath(), {"-displayfd", "1", "-nolisten", "tcp", "-dpi", "96", "-screen", "0",
                                       QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height())});
        if (!m_server->waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!m_server->canReadLine() && waited.elapsed() < 20000)
            m_server->waitForReadyRead(100);
        if (!m_server->canReadLine())
            return false;
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server->readLine()).trimmed();
        return m_display.size() > 1;
    }
    // The server ends, as a desktop session ends.
    void Stop()
    {
        if (!m_server)
            return;
        m_server->terminate();
        m_server->waitForFinished(10000);
        m_server.reset();
    }
    QProcess* Server() const { return m_server.get(); }
    QString Display() const { return m_display; }

    // The system's environment with the display, Qt's X11 platform and the
    // runtime folder (which Qt wants private to the user).
    QProcessEnvironment Environment(const QString& runtimeFolder) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        return environment;
    }

private:
    std::unique_ptr<QProcess> m_server;
    QString m_display;
};

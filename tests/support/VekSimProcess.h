#pragma once

// vek-sim as a child process of a test: started with the given options, it
// prints where it listens ("UDP 127.0.0.1:port" or "PTY /dev/pts/N") and
// ends with the test (terminated, and --die-with-parent should the test die).

#include <QFile>
#include <QProcess>
#include <QStringList>

class VekSimProcess
{
public:
    VekSimProcess(const QString& program, QStringList arguments)
    {
        arguments << QStringLiteral("--die-with-parent");
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (m_process.waitForStarted(5000))
            for (int i = 0; i < 50 && !m_process.canReadLine(); ++i)
                m_process.waitForReadyRead(100);
        m_where = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~VekSimProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    VekSimProcess(const VekSimProcess&) = delete;
    VekSimProcess& operator=(const VekSimProcess&) = delete;

    // "UDP 127.0.0.1:40123", "PTY /dev/pts/7", or empty when it did not start.
    QString Where() const { return m_where; }
    // The UDP port it listens on; 0 when it does not listen on UDP.
    int UdpPort() const
    {
        return m_where.startsWith(QLatin1String("UDP ")) ? m_where.section(u':', -1).toInt() : 0;
    }

    // The process id, for signals (SIGSTOP, SIGCONT, SIGKILL) a test sends it.
    qint64 ProcessId() const { return m_process.processId(); }

    // With --console: the lines it wrote since the last call ("HOST 000D"
    // per host frame taken), without waiting for more.
    QStringList ReadLines()
    {
        m_process.waitForReadyRead(0);
        QStringList lines;
        while (m_process.canReadLine())
            lines << QString::fromUtf8(m_process.readLine()).trimmed();
        return lines;
    }
    // With --console: a command line to it ("force 50000").
    void Command(const QString& line)
    {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(3000);
    }

private:
    QProcess m_process;
    QString m_where;
};

#ifdef VEK_SIM_DEFAULT_OPTIONS
// The options the default installation starts vek-sim with: scripts/run
// reads the same file (one option a line, its value after a space).
inline QStringList DefaultInstallationSimOptions()
{
    QStringList options;
    QFile file(QStringLiteral(VEK_SIM_DEFAULT_OPTIONS));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return options;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            options << line.split(u' ', Qt::SkipEmptyParts);
    }
    return options;
}
#endif

#pragma once

#include <QStatusBar>
#include <QString>

#include <array>

class QLabel;

// The main window's status bar sb1: six text panels, in this order:
// 0 operator, 1 connection state, 2 control state, 3 current force,
// 4 current valve opening, 5 process information (the rest of the width).
// Panels 1 to 4 show their caption before the text written to them.
class TStatusPanels : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int kPanelCount = 6;

    explicit TStatusPanels(QWidget* parent = nullptr);

    // Writes into a panel: a panel outside 0..5 is ignored; the font becomes
    // bold maroon or regular window text when the boldness changes; the text
    // is replaced only when it differs without regard to letter case.
    // The panel keeps its own copy of the text. True when the text was replaced.
    bool ShowStatus(int panel, const QString& text, bool bold);

    QString PanelText(int panel) const;
    bool PanelBold(int panel) const;
    QLabel* Panel(int panel) const { return m_panels.at(size_t(panel)); }

signals:
    void PanelDoubleClicked(int panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLabel*, kPanelCount> m_panels{};
    std::array<bool, kPanelCount> m_bold{};
    std::array<QString, kPanelCount> m_written{}; // the last text each panel was given
};

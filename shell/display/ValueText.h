#pragma once

#include "shell/display/DigitForms.h"
#include "shell/display/TextRun.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>

#include <memory>

// One text of a value frame in large digits (the value, the maximum, the
// unit), centred in a sunken panel in the palette's Window and WindowText
// colours.
//
// The text is drawn at its design size, or smaller where it would not fit the
// panel's width or height: a value is never cut, whatever the panel's size.
//
// A value changes on nearly every tick, so a new text costs as little as it
// can: the panel's size hints do not depend on its text (a new text lays out
// nothing), the panel paints its whole rectangle itself (nothing behind it is
// painted again), a number is laid out once from its glyphs (see TTextRun),
// and only the part of the panel whose characters changed is painted again.
class TValueText : public QFrame
{
    Q_OBJECT
public:
    // designPixels: the size of the font while the text fits at it.
    TValueText(int designPixels, QWidget* parent);
    ~TValueText() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    void clear() { setText(QString()); }
    // The font the text is drawn in: the design font or a smaller one.
    const QFont& TextFont() const { return m_run->Font(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The font for the text in the panel's room; kept: as found before for a
    // text of the same form in the same room.
    QFont Fitted(bool kept);
    int DesignWidth(const QString& form);
    // Lays the text out, centred, in the fitted font; true when that font changed.
    bool Place();
    // What the text laid out now covers of the panel.
    QRect Covered() const;

    QString m_text;
    QFont m_design;
    QFontMetrics m_designMetrics;
    TDigitForms m_designForms;
    QHash<QString, int> m_widths; // at the design size, by form
    QHash<QString, int> m_fitted; // pixel sizes in the current room, by form
    std::unique_ptr<TTextRun> m_run;
    QPointF m_origin; // of the line
};

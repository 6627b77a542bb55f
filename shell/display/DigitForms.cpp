#include "shell/display/DigitForms.h"

#include <QHash>

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString Pair(QChar first, QChar second)
{
    const QChar pair[] = {first, second};
    return QString(pair, 2);
}

} // namespace

// What one font's digits do, measured once: their common advance, and for
// each other character met beside a digit whether a pair of them is as wide
// as its two characters apart.
struct TDigitForms::TFontDigits
{
    explicit TFontDigits(const QFont& font)
        : metrics(font)
    {
        advance = metrics.horizontalAdvance(QStringLiteral("0"));
        uniform = true;
        for (char16_t d = u'0'; uniform && d <= u'9'; ++d) {
            uniform = metrics.horizontalAdvance(QString(QChar(d))) == advance;
            for (char16_t e = u'0'; uniform && e <= u'9'; ++e)
                uniform = metrics.horizontalAdvance(Pair(QChar(d), QChar(e))) == 2 * advance;
        }
    }

    // Whether c beside any digit, on either side, is as wide as apart.
    bool Neutral(QChar c)
    {
        const auto known = neutral.constFind(c);
        if (known != neutral.constEnd())
            return *known;
        const qreal own = metrics.horizontalAdvance(QString(c));
        bool result = true;
        for (char16_t d = u'0'; result && d <= u'9'; ++d) {
            result = metrics.horizontalAdvance(Pair(QChar(d), c)) == own + advance
                     && metrics.horizontalAdvance(Pair(c, QChar(d))) == own + advance;
        }
        neutral.insert(c, result);
        return result;
    }

    QFontMetricsF metrics;
    qreal advance = 0;
    bool uniform = false;
    QHash<QChar, bool> neutral;
};

TDigitForms::TDigitForms(const QFont& font)
{
    // One record per font in use: a handful (the displays' and the status bar's).
    static QHash<QString, std::weak_ptr<TFontDigits>> fonts;
    const QString key = font.key();
    m_digits = fonts.value(key).lock();
    if (!m_digits) {
        m_digits = std::make_shared<TFontDigits>(font);
        fonts.insert(key, m_digits);
    }
}

TDigitForms::~TDigitForms() = default;

QString TDigitForms::Form(const QString& text) const
{
    if (!m_digits->uniform)
        return text;
    QString form = text;
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        if (!IsDigit(text[i]))
            continue;
        if ((i > 0 && !IsDigit(text[i - 1]) && !m_digits->Neutral(text[i - 1]))
            || (i + 1 < size && !IsDigit(text[i + 1]) && !m_digits->Neutral(text[i + 1])))
            return text;
        form[i] = u'0';
    }
    return form;
}

bool TDigitForms::Plain(const QString& text) const
{
    if (!m_digits->uniform)
        return false;
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        if (IsDigit(text[i]))
            continue;
        if (text[i].unicode() >= 128 || (i > 0 && !IsDigit(text[i - 1])) || !m_digits->Neutral(text[i]))
            return false;
    }
    return true;
}

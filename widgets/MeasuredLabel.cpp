#include "widgets/MeasuredLabel.h"

#include <QHash>
#include <array>

struct MeasuredLabel::Look {
    QString text;
    QFont font;
    // The question, its width for a height, and the label's settings.
    std::array<int, 21> numbers;

    bool operator==(const Look&) const = default;
    friend size_t qHash(const Look& look, size_t seed = 0)
    {
        return qHashMulti(seed, look.text, look.font, qHashRange(look.numbers.begin(), look.numbers.end()));
    }
};

namespace {

enum Question { kSizeHint, kMinimumSizeHint, kHeightForWidth };

// The labels of all windows share the answers; widgets live on one thread.
template <class Measure>
QSize Remembered(const MeasuredLabel::Look& look, Measure measure)
{
    static QHash<MeasuredLabel::Look, QSize> answers;
    const auto it = answers.constFind(look);
    if (it != answers.cend())
        return *it;
    return *answers.insert(look, measure());
}

}  // namespace

MeasuredLabel::Look MeasuredLabel::look(int question, int width) const
{
    ensurePolished();
    const QMargins m = contentsMargins();
    const QSize lo = minimumSize(), hi = maximumSize();
    Look look{text(), font(), {}};
    look.numbers = {question,
                    width,
                    int(alignment()),
                    wordWrap(),
                    margin(),
                    indent(),
                    frameWidth(),
                    int(textFormat()),
                    int(layoutDirection()),
                    buddy() != nullptr,
                    logicalDpiX(),
                    logicalDpiY(),
                    qRound(devicePixelRatioF() * 100),
                    m.left(),
                    m.top(),
                    m.right(),
                    m.bottom(),
                    lo.width(),
                    lo.height(),
                    hi.width(),
                    hi.height()};
    return look;
}

QSize MeasuredLabel::sizeHint() const
{
    return Remembered(look(kSizeHint), [this] { return QLabel::sizeHint(); });
}

QSize MeasuredLabel::minimumSizeHint() const
{
    return Remembered(look(kMinimumSizeHint), [this] { return QLabel::minimumSizeHint(); });
}

int MeasuredLabel::heightForWidth(int width) const
{
    return Remembered(look(kHeightForWidth, width), [this, width] { return QSize(0, QLabel::heightForWidth(width)); })
        .height();
}

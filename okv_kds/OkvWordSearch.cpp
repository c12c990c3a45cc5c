#include "okv_kds/OkvWordSearch.h"

QString OkvFoldText(QStringView text)
{
    QString folded = text.toString().toLower();
    folded.replace(u'ё', u'е');
    return folded;
}

namespace {

// Russian words change their endings: "пшеница" must find "Выращивание пшеницы".
// A word of four letters or more loses up to two final vowels (and "ь", "й"), as
// long as three letters remain; what is left is looked for as a part of the name.
QString Stem(QString word)
{
    static const QString endings = QStringLiteral("аеиийоуыьэюя");
    if (word.size() < 4)
        return word;
    for (int k = 0; k < 2 && word.size() > 3 && endings.contains(word.back()); ++k)
        word.chop(1);
    return word;
}

}  // namespace

OkvWordSearch::OkvWordSearch(std::span<const OkvCodeRow> rows) : rows_(rows) {}

void OkvWordSearch::setQuery(QStringView query)
{
    words_ = OkvFoldText(query).simplified().split(u' ', Qt::SkipEmptyParts);
    for (QString& w : words_)
        w = Stem(w);
    match_.clear();
    count_ = 0;
    if (words_.isEmpty())
        return;
    if (folded_.empty()) {
        folded_.reserve(rows_.size());
        for (const OkvCodeRow& r : rows_)
            folded_.push_back(OkvFoldText(r.description));
    }
    match_.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        bool all = true;
        for (const QString& w : std::as_const(words_))
            if (!folded_[i].contains(w)) {
                all = false;
                break;
            }
        match_[i] = all;
        count_ += all;
    }
}

int OkvWordSearch::find(int from, int step) const
{
    const int n = int(match_.size());
    if (count_ == 0 || n == 0)
        return -1;
    int i = ((from % n) + n) % n;
    for (int k = 0; k < n; ++k, i = (i + step + n) % n)
        if (match_[size_t(i)])
            return i;
    return -1;
}

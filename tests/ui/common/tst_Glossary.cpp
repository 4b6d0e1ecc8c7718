/*
 * Reads the glossary table and the translation file and reports each text that breaks a term's
 * rule. readGlossary() and readTranslations() fill the two lists in initTestCase(); problems()
 * then compares one text with all terms, using termsIn() for the Chinese side and englishWord()
 * for banned English words. The checker is first tried on a small glossary built in the test, then
 * the real glossary is checked for contradictions, and last the real texts are run through it. No
 * step changes the lists after loading.
 */
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One row of the table. The banned lists hold spellings that must not be used for this thing; both
// may be empty.
struct Term
{
    QString zh;
    QString en;
    QStringList zhBanned;
    QStringList enBanned;
};

struct Text
{
    QString context;
    QString source;
    QString translation;
};

// Splits a cell at semicolons, so "a; b;" gives "a" and "b". Empty parts must be dropped: an empty
// variant is contained in any text and would report them all.
QStringList variants(const QString &cell)
{
    QStringList out;
    for (const QString &v : cell.split(QLatin1Char(';'))) {
        if (!v.trimmed().isEmpty())
            out << v.trimmed();
    }
    return out;
}

// The table of docs/glossary.md: the rows after the header's separator line.
QList<Term> readGlossary(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = path + QLatin1String(": ") + f.errorString();
        return {};
    }
    QList<Term> terms;
    bool inTable = false;
    for (const QString &raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1Char('|'))) {
            // Any line that is not a row ends the table, so a later table needs its own separator
            // before its rows count.
            inTable = false;
            continue;
        }
        // The header row comes before this line and is skipped because inTable is still false. The
        // separator has to start with "|---", with no space after the bar.
        if (line.startsWith(QLatin1String("|---"))) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        // Drops the outer bars first, so "| a | b | c | d | e |" splits into five cells and not
        // seven. The line has to end with a bar, or its last character is lost.
        QStringList cells = line.mid(1, line.size() - 2).split(QLatin1Char('|'));
        if (cells.size() != 5) {
            *error = QStringLiteral("not five cells: ") + line;
            // One malformed row discards the terms read so far, so the caller gets either the
            // whole table or an error.
            return {};
        }
        // The fifth cell is required but not kept.
        terms.append({ cells.at(0).trimmed(), cells.at(1).trimmed(), variants(cells.at(2)), variants(cells.at(3)) });
    }
    return terms;
}

QList<Text> readTranslations(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QLatin1String(": ") + file.errorString();
        return {};
    }
    // Relies on the order in the file: a context's name comes before its messages, and a source
    // before its translation. The last name and source read are carried along until a translation
    // completes the entry.
    QXmlStreamReader xml(&file);
    QList<Text> texts;
    QString context;
    QString source;
    // atEnd() is also true after an error, so malformed XML ends the loop. readElementText()
    // raises such an error when it meets a child element, so a translation must be plain text.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation"))
            texts.append({ context, source, xml.readElementText() });
    }
    if (xml.hasError())
        *error = xml.errorString();
    // After an error this holds the texts read up to it, so the caller has to look at *error
    // first.
    return texts;
}

// The glossary's terms in a Chinese text, each the longest that matches where it starts (联网监控, not 监控).
QList<const Term *> termsIn(const QString &source, const QList<Term> &terms)
{
    // The pointers lead into the caller's list, which must outlive the result and stay unchanged.
    QList<const Term *> found;
    int i = 0;
    while (i < source.size()) {
        const Term *best = nullptr;
        for (const Term &t : terms) {
            // Near the end of the text midRef() returns fewer characters, which equal no longer
            // term, so no bounds check is needed. Of two terms with equal length the first stays.
            if ((!best || t.zh.size() > best->zh.size()) && source.midRef(i, t.zh.size()) == t.zh)
                best = &t;
        }
        if (best) {
            if (!found.contains(best))
                found << best;
            // Jumps over the whole match, so 联网监控 moves on by 4 and the 监控 at position 2 is not
            // looked up. Moving by the term's length requires a Chinese term that is not empty.
            i += best->zh.size();
        } else {
            ++i;
        }
    }
    return found;
}

QRegularExpression englishWord(const QString &word)
{
    // The word boundaries keep "watch" from matching in "Watchers" or "Watched". Escaping makes
    // characters with a meaning in patterns match literally.
    return QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word)),
                              QRegularExpression::CaseInsensitiveOption);
}

// What a pair of texts does against the glossary: each line names the text and the rule it breaks.
QStringList problems(const Text &text, const QList<Term> &terms)
{
    QStringList out;
    const QString where = QStringLiteral("%1: \"%2\" -> \"%3\"").arg(text.context, text.source, text.translation);
    // An untranslated text skips just this part; the banned Chinese spellings below still apply to
    // its source.
    if (!text.translation.isEmpty()) {
        for (const Term *t : termsIn(text.source, terms)) {
            // A plain substring search, so a plural passes: "Base Stations" contains "base
            // station".
            if (!text.translation.contains(t->en, Qt::CaseInsensitive))
                out << where + QStringLiteral(": %1 is \"%2\" in English").arg(t->zh, t->en);
        }
    }
    for (const Term &t : terms) {
        for (const QString &v : t.zhBanned) {
            // Looks anywhere in the source, without the longest-match rule of termsIn(), so a
            // variant inside a longer word is reported too.
            if (text.source.contains(v))
                out << where + QStringLiteral(": \"%1\" is written %2").arg(v, t.zh);
        }
        for (const QString &v : t.enBanned) {
            if (englishWord(v).match(text.translation).hasMatch())
                out << where + QStringLiteral(": \"%1\" is called \"%2\"").arg(v, t.en);
        }
    }
    return out;
}

} // namespace

// Both languages name each thing the same way everywhere: the Chinese texts (the sources of the translation,
// gathered from every tr() and form) and their English translations against docs/glossary.md.
class tst_Glossary : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the other tests; if it fails, Qt Test runs none of them.
    void initTestCase();
    void checkerFindsWhatDiffers_data();
    void checkerFindsWhatDiffers();
    void glossaryHasOneTermPerThing();
    void interfaceTextsFollowTheGlossary();

private:
    QList<Term> m_terms;
    QList<Text> m_texts;
};

void tst_Glossary::initTestCase()
{
    QString error;
    // QStringLiteral needs a string literal, so both file macros have to expand to a quoted path.
    m_terms = readGlossary(QStringLiteral(VELMS_GLOSSARY_FILE), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_texts = readTranslations(QStringLiteral(VELMS_TS_FILE), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The checker on a small glossary, so that a pass of the real one means something.
void tst_Glossary::checkerFindsWhatDiffers_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<int>("problems");
    QTest::newRow("term kept") << "区域密码："
                               << "Zone password:" << 0;
    QTest::newRow("other English word") << "区域密码："
                                        << "Zone key:" << 2; // not the term, and a banned word
    QTest::newRow("case and plural") << "删除基站"
                                     << "Delete Base Stations" << 0;
    QTest::newRow("longest term wins") << "联网监控"
                                       << "Network monitor" << 0;
    QTest::newRow("short term inside a long one's text") << "监控设备"
                                                         << "Watched device" << 1;
    QTest::newRow("Chinese variant") << "打开录音文本位置"
                                     << "Open recording file folder" << 1;
    QTest::newRow("numeral variant") << "等级一"
                                     << "Level 1" << 1;
    QTest::newRow("banned word only as a word") << "区域"
                                                << "Watchers" << 0;
    QTest::newRow("untranslated text is another test's") << "区域密码"
                                                         << "" << 0;
}

void tst_Glossary::checkerFindsWhatDiffers()
{
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(int, problems);
    const QList<Term> terms {
        { QStringLiteral("区域密码"), QStringLiteral("zone password"), {}, { QStringLiteral("zone key") } },
        { QStringLiteral("基站"), QStringLiteral("base station"), {}, {} },
        { QStringLiteral("联网监控"), QStringLiteral("network monitor"), {}, {} },
        { QStringLiteral("监控"), QStringLiteral("monitor"), {}, { QStringLiteral("watch") } },
        { QStringLiteral("录音文件"), QStringLiteral("recording file"), { QStringLiteral("录音文本") }, {} },
        { QStringLiteral("等级"), QStringLiteral("level"), { QStringLiteral("等级一") }, {} },
    };
    // The :: is needed because the local int named problems hides the function. For 监控设备 and
    // "Watched device" the result is one line: "monitor" is absent, while "Watched" is not the
    // whole word "watch".
    const QStringList found = ::problems({ QStringLiteral("ctx"), source, translation }, terms);
    QVERIFY2(found.size() == problems, qPrintable(found.join(QLatin1Char('\n'))));
}

void tst_Glossary::glossaryHasOneTermPerThing()
{
    // Catches a table that raised no error but gave few or no rows, for example because its
    // separator was not recognised. The other loops would pass on an empty list.
    QVERIFY2(m_terms.size() >= 20, "the glossary's table was not read");
    QSet<QString> zh;
    QSet<QString> en;
    for (const Term &t : qAsConst(m_terms)) {
        QVERIFY2(!t.zh.isEmpty() && !t.en.isEmpty(), qPrintable(t.zh + QLatin1Char('/') + t.en));
        QVERIFY2(!zh.contains(t.zh), qPrintable(QStringLiteral("listed twice: ") + t.zh));
        // English terms are compared in lower case because problems() ignores case too: "Level"
        // and "level" count as one term.
        QVERIFY2(!en.contains(t.en.toLower()), qPrintable(QStringLiteral("one English term for two things: ") + t.en));
        zh.insert(t.zh);
        en.insert(t.en.toLower());
    }
    // A variant that is some other thing's term would forbid that term.
    for (const Term &t : qAsConst(m_terms)) {
        // Needs its own loop after the first: the sets must hold all terms, since a variant may
        // clash with a term further down. Only an exact match counts, so 等级一 may be banned beside
        // the term 等级.
        for (const QString &v : t.zhBanned)
            QVERIFY2(!zh.contains(v), qPrintable(v));
        for (const QString &v : t.enBanned)
            QVERIFY2(!en.contains(v.toLower()), qPrintable(v));
    }
}

void tst_Glossary::interfaceTextsFollowTheGlossary()
{
    // With few or no texts the loop below would find nothing and the test would pass without
    // checking anything.
    QVERIFY2(m_texts.size() > 500, "the translation file was not read");
    QStringList found;
    for (const Text &t : qAsConst(m_texts))
        found << problems(t, m_terms);
    // One line each: the failure message itself is cut short by the test library.
    for (const QString &line : qAsConst(found))
        qWarning().noquote() << line;
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 texts differ from docs/glossary.md").arg(found.size())));
}

// Only files and strings are handled, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_Glossary)
#include "tst_Glossary.moc"

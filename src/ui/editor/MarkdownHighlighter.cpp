#include "MarkdownHighlighter.h"

#include "MarkdownTextAttributes.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace vantle {

namespace {
using BlockState = MarkdownStyler::BlockState;

int styleKey(const MarkdownStyler::Style& style) { return int(style.kind) * 8 + style.level; }
} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument* document, ColorScheme scheme)
    : QSyntaxHighlighter(document), m_scheme(scheme) {}

void MarkdownHighlighter::setScheme(ColorScheme scheme) {
    m_scheme = scheme;
    m_attributes.clear();
    rehighlight();
}

const QTextCharFormat& MarkdownHighlighter::attributes(const MarkdownStyler::Style& style) {
    const int key = styleKey(style);
    auto it = m_attributes.find(key);
    if (it == m_attributes.end())
        it = m_attributes.insert(key, MarkdownTextAttributes::attributesForStyle(style, m_scheme));
    return *it;
}

void MarkdownHighlighter::keepFormats() {
    // Over the length limit a paragraph keeps what it had.
    const QTextBlock block = currentBlock();
    if (!block.layout())
        return;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        setFormat(range.start, range.length, range.format);
}

void MarkdownHighlighter::highlightBlock(const QString& text) {
    const qsizetype length = document()->characterCount() - 1;
    if (length < 1 || length > MarkdownTextAttributes::maximumStyledLength) {
        keepFormats();
        return;
    }
    ++m_styledBlocks;
    const QTextBlock block = currentBlock();
    const int previous = previousBlockState();
    const BlockState in = previous < 0 ? BlockState::normal : BlockState(previous);
    QList<MarkdownStyler::Run> runs;
    const BlockState out =
        MarkdownStyler::styleLines(text, 0, in, block.blockNumber() == 0, block.next().isValid(), runs);
    setCurrentBlockState(int(out));

    // Later runs win where two set the same attribute: each stretch between
    // run boundaries gets the runs that cover it merged in order.
    QList<qsizetype> cuts;
    for (const MarkdownStyler::Run& run : runs) {
        if (run.range.length > 0)
            cuts << run.range.location << run.range.end();
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const qsizetype from = cuts[i];
        const qsizetype to = cuts[i + 1];
        QTextCharFormat merged;
        for (const MarkdownStyler::Run& run : runs) {
            if (run.range.location <= from && run.range.end() >= to)
                merged.merge(attributes(run.style));
        }
        if (!merged.properties().isEmpty())
            setFormat(int(from), int(to - from), merged);
    }

    QTextBlockFormat paragraph = MarkdownTextAttributes::baseParagraph();
    for (const MarkdownStyler::Run& run : runs) {
        if (auto format = MarkdownTextAttributes::paragraphForStyle(
                run.style, text.mid(run.range.location, run.range.length)))
            paragraph = *format;
    }
    QTextBlockFormat current = block.blockFormat();
    QTextBlockFormat wanted = current;
    wanted.merge(paragraph);
    if (wanted != current) {
        m_styling = true;
        QTextCursor(block).setBlockFormat(wanted);
        m_styling = false;
    }
}

} // namespace vantle

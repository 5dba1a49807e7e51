/*
 * Styles one paragraph per call, in two parts: character formats, merged from the styler's
 * overlapping runs and set on the layout, and one paragraph format, written to the block itself.
 * What a paragraph leaves open, such as a code fence, passes to the next through the block state.
 * Character formats are cached per style for the current scheme. While a paragraph format is
 * written m_styling is up, and the editor ignores the change the document reports.
 */
#include "MarkdownHighlighter.h"

#include "MarkdownTextAttributes.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <set>
#include <vector>

namespace vantle {

namespace {
using BlockState = MarkdownStyler::BlockState;

// Unique only while levels stay within 0 to 7: kind 2 at level 3 gives 19, and so would kind 1 at
// level 11.
int styleKey(const MarkdownStyler::Style& style) { return int(style.kind) * 8 + style.level; }

bool isLongParagraph(const QString& text) { return text.size() >= MarkdownTextAttributes::longParagraphLength; }

QTextCharFormat withoutShaping(QTextCharFormat format) {
    format.setFontStyleStrategy(QFont::PreferNoShaping);
    return format;
}
} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument* document, ColorScheme scheme)
    : QSyntaxHighlighter(document), m_scheme(scheme) {}

void MarkdownHighlighter::setScheme(ColorScheme scheme) {
    m_scheme = scheme;
    // The cached formats hold colours of the old scheme, so they must go before the text is styled
    // again.
    m_attributes.clear();
    rehighlight();
}

const QTextCharFormat& MarkdownHighlighter::attributes(const MarkdownStyler::Style& style) {
    const int key = styleKey(style);
    auto it = m_attributes.find(key);
    if (it == m_attributes.end())
        it = m_attributes.insert(key, MarkdownTextAttributes::attributesForStyle(style, m_scheme));
    // The reference points into the cache, where a later insertion may move it; use it before
    // asking for another style.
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
    const bool longParagraph = isLongParagraph(text);
    // A base for stretches no run covers. setFormat replaces rather than merges, so the runs'
    // formats below need the strategy again.
    if (longParagraph)
        setFormat(0, int(text.size()), withoutShaping({}));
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
    // If this differs from the paragraph's former state, QSyntaxHighlighter goes on to the next
    // paragraph, so an opened fence spreads down until the states agree.
    setCurrentBlockState(int(out));

    // Later runs win where two set the same attribute: a sweep over the run
    // boundaries merges, for each stretch, the runs covering it in order.
    struct Edge {
        qsizetype at;
        int run;
        bool opens;
    };
    std::vector<Edge> edges;
    edges.reserve(size_t(runs.size()) * 2);
    for (int i = 0; i < runs.size(); ++i) {
        // An empty run would open and close at one place, and if its closing edge came first it
        // would stay active to the end.
        if (runs[i].range.length > 0) {
            edges.push_back({runs[i].range.location, i, true});
            edges.push_back({runs[i].range.end(), i, false});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.at < y.at; });
    // Ordered by run number, which makes the merge below let later runs win. With run 0 over 0–10
    // and run 1 over 3–6, the stretches are 0–3, 3–6 with both, and 6–10.
    std::set<int> active;
    for (size_t e = 0; e < edges.size();) {
        const qsizetype at = edges[e].at;
        for (; e < edges.size() && edges[e].at == at; ++e) {
            if (edges[e].opens)
                active.insert(edges[e].run);
            else
                active.erase(edges[e].run);
        }
        if (e == edges.size() || active.empty())
            continue;
        QTextCharFormat merged;
        for (int run : active)
            merged.merge(attributes(runs[run].style));
        if (!merged.properties().isEmpty())
            setFormat(int(at), int(edges[e].at - at), longParagraph ? withoutShaping(merged) : merged);
    }

    // Starting from the base format lets a line that is no longer a heading or list item lose its
    // indents and margins. The last run that names a format decides.
    QTextBlockFormat paragraph = MarkdownTextAttributes::baseParagraph();
    for (const MarkdownStyler::Run& run : runs) {
        if (auto format = MarkdownTextAttributes::paragraphForStyle(
                run.style, text.mid(run.range.location, run.range.length)))
            paragraph = *format;
    }
    QTextBlockFormat current = block.blockFormat();
    QTextBlockFormat wanted = current;
    wanted.merge(paragraph);
    // An unchanged format is not written, which spares the document a change report and a new
    // layout.
    if (wanted != current) {
        m_styling = true;
        QTextCursor(block).setBlockFormat(wanted);
        m_styling = false;
    }
}

} // namespace vantle

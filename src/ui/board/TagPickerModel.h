#pragma once

#include "model/Tag.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vantle {

class BoardStore;
class Defaults;

// The rules of the tag picker: the list of every tag under a search field
// whose text doubles as a new tag's name, row choice with the arrow keys,
// create, rename (a name taken by another tag asks to merge), recolour and
// delete through the store, and the notice about colour-only tags. The host
// owns the subject's tags: choosing a tag is only reported.
class TagPickerModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kHexNoticeDismissedKey = "vantle.hexTagNoticeDismissed";
    // Fewer characters (grapheme clusters) than this offer no create button.
    static constexpr int kMinimumCreateLength = 2;

    struct Host {
        // The user chose this tag: the host adds it, or takes it off.
        std::function<void(const Tag&)> onToggleTag;
        // A change made here is complete: the host re-reads its tags.
        std::function<void()> onChange;
        // The popover asks to close (Escape, a rename into a taken name).
        std::function<void()> onDismiss;
        // Whether the subject can take a tag now; a new tag is made only
        // then, so a tag refused by its subject is not left in the list.
        std::function<bool()> acceptsNewTag;
        // Where the search field's text (a new tag's name, often) is kept on
        // disk while it is typed (ComposerDrafts::fields()): one key for each
        // place a picker opens from (a card, a file, the filter), so the next
        // picker there starts from it, selected. A tag made from it, an
        // emptied field or Escape lets it go; Escape on the kept text as it
        // came back keeps it.
        QString queryDraftKey;
    };

    TagPickerModel(BoardStore& store, Defaults& defaults, Host host, QObject* parent = nullptr);

    // The check marks: the tags the subject carries now.
    void setSelectedTagIds(const QSet<QString>& ids);
    const QSet<QString>& selectedTagIds() const { return m_selected; }

    // Reads every tag again and decides on the notice. Run when shown.
    void reloadTags();

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    // The query is the kept text as it came back: the view selects it.
    bool queryIsKept() const { return m_queryKept; }
    const QList<Tag>& allTags() const { return m_allTags; }
    QList<Tag> filteredTags() const;
    bool shouldOfferCreate() const;
    bool showsEmptyState() const { return m_allTags.isEmpty() && m_query.isEmpty(); }
    // "Create \"<query>\"", the query as typed.
    QString createButtonText() const;
    int colorOnlyTagCount() const;
    bool showHexNotice() const { return m_showHexNotice; }
    static bool isColorOnlyName(const QString& name);
    // The line of the notice.
    QString hexNoticeText() const;

    std::optional<int> focusedIndex() const { return m_focusedIndex; }
    // The row chosen by keys: the arrows, or the row the keys went to.
    void setFocusedIndex(std::optional<int> index);
    void moveDown();
    void moveUp();
    // Return in the search field.
    void submit();
    // Escape in the search field.
    void escape();
    // A click on a row.
    void choose(const Tag& tag);

    // The create button keeps the name to create; a swatch then creates it.
    void beginCreateWithColor();
    const std::optional<QString>& pendingCreateName() const { return m_pendingCreateName; }
    void createPendingWithColor(const QString& color);
    // Creates (or finds) the tag and reports it as chosen.
    void createTag(const QString& name, const QString& color);

    // Row modes.
    const std::optional<Tag>& renamingTag() const { return m_renaming; }
    const QString& renameDraft() const { return m_renameDraft; }
    // The new name is kept on disk while it is typed (ComposerDrafts::
    // fields()), and a rename of the same tag begun after a crash starts
    // from it; a rename done or cancelled lets it go.
    void setRenameDraft(const QString& text);
    void beginRename(const Tag& tag);
    void cancelRename();
    void commitRename();
    const std::optional<Tag>& recoloringTag() const { return m_recoloring; }
    void beginRecolor(const Tag& tag);
    void applyColor(const QString& color);
    void deleteTag(const Tag& tag);
    void dismissHexNotice();

signals:
    // Anything the view shows changed.
    void changed();
    // The row chosen with the keys changed; the view scrolls to it.
    void focusedIndexChanged(std::optional<int> index);

private:
    void report(const Tag& tag);
    void keepQuery();
    void notifyChange() const;

    BoardStore& m_store;
    Defaults& m_defaults;
    Host m_host;
    QSet<QString> m_selected;
    QString m_query;
    bool m_queryKept = false;
    QList<Tag> m_allTags;
    std::optional<QString> m_pendingCreateName;
    bool m_showHexNotice = false;
    std::optional<Tag> m_renaming;
    QString m_renameDraft;
    std::optional<Tag> m_recoloring;
    std::optional<int> m_focusedIndex;
};

} // namespace vantle

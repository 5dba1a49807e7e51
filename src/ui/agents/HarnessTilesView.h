#pragma once

#include "HarnessPresentation.h"

#include "agents/HarnessDefinition.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;

namespace vantle {

class GlowCardModifier;
class HarnessTile;

// A row of large tiles, one per agent tool, each saying whether the tool is
// ready on this computer; a click asks the host to open that tool's set-up
// details. The row keeps no state of its own: the statuses are checked
// again on every refresh. Whether any tool is ready is reported when the
// row comes on screen and on each change of the host's refresh token, and
// only then (also when the answer is the same as before).
class HarnessTilesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 32;
    static constexpr int kTileWidth = 190;
    static constexpr qreal kGlowSpread = 28;

    HarnessTilesView(int refreshToken, std::function<void(bool)> onReadinessChange,
                     std::function<void(const HarnessDefinition&)> onOpenDetail, QList<HarnessDefinition> harnesses,
                     QWidget* parent = nullptr);
    ~HarnessTilesView() override;

    int refreshToken() const { return m_refreshToken; }
    // A new token checks the tools again and reports readiness; the same
    // token changes nothing.
    void setRefreshToken(int token);
    // Checks the tools again and updates the tiles, without a report.
    void refresh();

    // The tile of the tool with `id`, or null.
    QAbstractButton* tile(const QString& id) const;
    // The status a tile shows now.
    HarnessStatus shownStatus(const QString& id) const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reportReadiness();

    int m_refreshToken;
    std::function<void(bool)> m_onReadinessChange;
    std::function<void(const HarnessDefinition&)> m_onOpenDetail;
    QList<HarnessDefinition> m_harnesses;
    QHash<QString, HarnessTile*> m_tiles;
    std::unique_ptr<GlowCardModifier> m_glow;
};

} // namespace vantle

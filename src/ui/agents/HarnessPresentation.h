#pragma once

#include "agents/HarnessDefinition.h"
#include "agents/HarnessStatus.h"
#include "ui/components/ThemeColor.h"

#include <QList>
#include <QString>

#include <functional>

namespace vantle {

// The status of `harness` on this machine, checked afresh: PATH, home and
// the npm folder an install learnt a moment ago are read again. Touches the
// file system only; starts no process.
HarnessStatus harnessStatus(const HarnessDefinition& harness);

using HarnessStatusCheck = std::function<HarnessStatus(const HarnessDefinition&)>;

// Whether any of `harnesses` is ready, checking them in order and stopping
// at the first ready one. An empty list is not ready.
bool anyHarnessReady(const QList<HarnessDefinition>& harnesses, const HarnessStatusCheck& check = harnessStatus);

// How a status looks on the tool tiles and the AI tools screen's rows.
struct HarnessPresentation {
    QString badgeWord;
    ThemeColor badgeFill;
    ThemeColor badgeText;
    // The tiles' line under the badge.
    QString tileHint;
    // The AI tools screen's line under the tool's name.
    QString rowStatusLine;
    // The rows give a missing adapter the grey badge, not the tiles' lime wash.
    ThemeColor rowBadgeFill;
    ThemeColor rowBadgeText;

    static HarnessPresentation of(const HarnessStatus& status);
};

// "asterisk" for Claude Code, "circle.hexagongrid" for any other tool.
QString harnessSymbol(const HarnessDefinition& harness);

// "Claude Code: READY": the tile's accessible name.
QString harnessTileAccessibleName(const HarnessDefinition& harness, const HarnessStatus& status);

} // namespace vantle

#pragma once

#include <QString>

namespace vantle {

// Whether an agent tool and its adapter were found, and where.
struct HarnessStatus {
    enum class Kind { ready, adapterMissing, cliMissing };

    Kind kind = Kind::cliMissing;
    QString cliPath;     // set unless cliMissing
    QString adapterPath; // set only when ready

    static HarnessStatus ready(QString cliPath, QString adapterPath) {
        return {Kind::ready, std::move(cliPath), std::move(adapterPath)};
    }
    static HarnessStatus adapterMissing(QString cliPath) { return {Kind::adapterMissing, std::move(cliPath), {}}; }
    static HarnessStatus cliMissing() { return {}; }

    bool operator==(const HarnessStatus&) const = default;
};

} // namespace vantle

#pragma once

#include <QString>

namespace vantle {

// One meeting returned by a scan, from which its transcript file is written.
struct GranolaMeetingArtifact {
    QString meetingId;
    QString title;
    double capturedAt = 0; // seconds since 1970
    QString transcript;
    QString summary;

    friend bool operator==(const GranolaMeetingArtifact&, const GranolaMeetingArtifact&) = default;
};

} // namespace vantle

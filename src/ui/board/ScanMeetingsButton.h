#pragma once

#include "ScanButtonModel.h"

#include "ui/components/InteractiveButton.h"

#include <functional>

class QLabel;

namespace vantle {

class BoardStore;
class RainbowRing;
class VantleSpinner;

// The top bar's meeting-scan button: connects Granola, or scans recent
// meetings for tasks, with the Inbox count as a badge.
class ScanMeetingsButton : public InteractiveButton {
    Q_OBJECT
public:
    ScanMeetingsButton(BoardStore& store, std::function<void()> onConnectGranola, QWidget* parent = nullptr);

    const ScanButtonModel& model() const { return m_model; }
    QLabel* captionLabel() const { return m_caption; }
    QLabel* badgeLabel() const { return m_badge; }
    VantleSpinner* spinner() const { return m_spinner; }
    RainbowRing* ring() const { return m_ring; }

private:
    void refresh();
    void act();

    BoardStore& m_store;
    std::function<void()> m_onConnectGranola;
    ScanButtonModel m_model;
    QWidget* m_label = nullptr;
    QLabel* m_icon = nullptr;
    VantleSpinner* m_spinner = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_badge = nullptr;
    RainbowRing* m_ring = nullptr;
};

} // namespace vantle

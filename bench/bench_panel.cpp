// Building the control panel of a large device (24 outputs, 24 inputs, 2 PWM
// channels, 16 registers, 16 infrared slots) on a shown window: the rows, the
// layout pass, the shows and the first paint. The goal is one 60 Hz frame
// (16 ms). The processor time is printed beside the wall time because on a
// busy machine the wall time also counts the waits for a processor.
#include "ControlPanel.h"
#include "Skin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int Runs = 15;

struct Cost {
    double wallMs;
    double cpuMs;
};

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

Cost buildOnce(ControlPanel &panel)
{
    // The old rows are freed outside the measurement.
    panel.rebuild(0, 0, 0, 0, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    const double cpuStart = cpuMs();
    QElapsedTimer wall;
    wall.start();
    panel.rebuild(24, 24, 2, 16, 16);
    panel.layout()->activate();
    QCoreApplication::processEvents(); // the rows' shows, the layout pass and the paint
    return {wall.nsecsElapsed() / 1e6, cpuMs() - cpuStart};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Skin::load();
    QWidget owner;
    owner.resize(1024, 768);
    ControlPanel panel(&owner);
    owner.show();
    panel.setOpen(true);
    panel.relayout(); // straight to the resting place

    QList<double> wall;
    QList<double> cpu;
    for (int i = 0; i < Runs; ++i) {
        const Cost cost = buildOnce(panel);
        wall << cost.wallMs;
        cpu << cost.cpuMs;
    }
    std::printf("panel_build_ms: %.2f ms\n", median(wall));
    std::printf("panel_build_cpu_ms: %.2f ms\n", median(cpu));
    return 0;
}

/*
 * Runs a job on a second thread while the calling thread polls its future and processes window
 * events.
 */
#include "app/WorkAside.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <chrono>
#include <future>

void RunAside(const std::function<void()>& Work, QProgressBar* Bar)
{
    const int Minimum = Bar->minimum();
    const int Maximum = Bar->maximum();
    const int Value = Bar->value();
    Bar->setRange(0, 0);
    std::future<void> Done = std::async(std::launch::async, Work);
    constexpr auto Glance = std::chrono::milliseconds(15);
    while (Done.wait_for(Glance) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(Glance.count()));
    }
    Bar->setRange(Minimum, Maximum);
    Bar->setValue(Value);
    // get() rethrows what Work threw, so it comes after the bar has its range and value back.
    Done.get();
}

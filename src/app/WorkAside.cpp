/*
 * Runs a piece of work on a second thread while the calling thread keeps handling events, then
 * puts the bar and the label back as they were.
 */
#include "app/WorkAside.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <chrono>
#include <future>

namespace {

// Words shown for as long as it lives; the earlier ones come back.
class TWordsMeanwhile
{
public:
    TWordsMeanwhile(QLabel* Label, const QString& Text) : FLabel(Label)
    {
        if (FLabel.isNull())
            return;
        FBefore = FLabel->text();
        FLabel->setText(Text);
    }
    ~TWordsMeanwhile()
    {
        if (!FLabel.isNull())
            FLabel->setText(FBefore);
    }
    TWordsMeanwhile(const TWordsMeanwhile&) = delete;
    TWordsMeanwhile& operator=(const TWordsMeanwhile&) = delete;

private:
    // Events are handled while the words are shown and could delete the label; the pointer then
    // turns null and nothing is restored.
    QPointer<QLabel> FLabel;
    QString FBefore;
};

} // namespace

void RunAside(const std::function<void()>& Work, QProgressBar* Bar, QLabel* Words, const QString& Text)
{
    const int Minimum = Bar->minimum();
    const int Maximum = Bar->maximum();
    const int Value = Bar->value();
    const TWordsMeanwhile Saying(Words, Text);
    // An empty range is Qt's busy indicator; it overwrites the bar's state, hence the values saved
    // above.
    Bar->setRange(0, 0);
    std::future<void> Done = std::async(std::launch::async, Work);
    constexpr auto Glance = std::chrono::milliseconds(15);
    while (Done.wait_for(Glance) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(Glance.count()));
    }
    Bar->setRange(Minimum, Maximum);
    Bar->setValue(Value);
    // Rethrows what Work threw, and comes last so that the bar is restored in that case too.
    Done.get();
}

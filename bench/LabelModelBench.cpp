// What one badge update costs on the pointer path: the controller calls it up
// to 30 times a second for every badge, almost always with nothing changed.

#include "display/LabelModel.h"

#include <QObject>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

// Counting C++ heap allocations, so a run shows that the unchanged path
// allocates nothing.
void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using vantora::LabelModel;

// A model observed on all four values, as a badge's model is.
struct ObservedModel
{
    ObservedModel()
    {
        QObject::connect(&model, &LabelModel::isHereChanged, &receiver, [this] { ++notifications; });
        QObject::connect(&model, &LabelModel::mouseOnNameChanged, &receiver, [this] { ++notifications; });
        QObject::connect(&model, &LabelModel::distanceFillChanged, &receiver, [this] { ++notifications; });
        QObject::connect(&model, &LabelModel::arrowAngleChanged, &receiver, [this] { ++notifications; });
        model.update(false, name, 0.25, 1.0);
        notifications = 0;
    }

    LabelModel model{QStringLiteral("Main · #0001 · 1920×1080")};
    QObject receiver;
    const std::optional<QString> name = QStringLiteral("Left · #0002 · 2560×1440");
    long notifications = 0;
};

void reportPerCall(benchmark::State& state, long allocated, long notifications)
{
    const auto calls = double(state.iterations());
    state.counters["allocs/call"] = double(allocated) / calls;
    state.counters["notifications/call"] = double(notifications) / calls;
}

void unchangedUpdate(benchmark::State& state)
{
    ObservedModel observed;
    const long before = allocations.load();
    for (auto _ : state) {
        observed.model.update(false, observed.name, 0.25, 1.0);
        benchmark::ClobberMemory();
    }
    const long allocated = allocations.load() - before;
    reportPerCall(state, allocated, observed.notifications);
    if (allocated != 0 || observed.notifications != 0)
        state.SkipWithError("an unchanged update allocated or notified");
}
BENCHMARK(unchangedUpdate);

void oneChangedValue(benchmark::State& state)
{
    ObservedModel observed;
    const double fills[] = {0.26, 0.25};
    long i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        observed.model.update(false, observed.name, fills[i++ & 1], 1.0);
        benchmark::ClobberMemory();
    }
    reportPerCall(state, allocations.load() - before, observed.notifications);
    if (observed.notifications != i)
        state.SkipWithError("expected one notification per call");
}
BENCHMARK(oneChangedValue);

} // namespace

BENCHMARK_MAIN();

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "acquire/Scanner.h"

#include <QList>
#include <atomic>

namespace vesikon {

// A scanner without hardware for tests: fixed source names, a list of
// resolutions per source and a queued outcome per scan. Records what was
// asked of it.
class FakeScanner final : public Scanner {
public:
    struct Source {
        QString name;
        std::vector<double> resolutions;
    };

    std::vector<Source> sources;
    // The next acquisitions, in order; a scan with none queued fails.
    QList<Acquisition> outcomes;

    // What happened.
    int listings = 0;
    QList<int> openedIndexes;
    QList<double> requestedResolutions;

    void addSource(const QString& name, std::vector<double> resolutions = {})
    {
        sources.push_back({name, std::move(resolutions)});
    }
    void queueImage(const QImage& image)
    {
        outcomes.push_back({Acquisition::Status::Acquired, image, {}});
    }
    void queueOutcome(Acquisition::Status status, const QString& message = {})
    {
        outcomes.push_back({status, {}, message});
    }

    QStringList sourceNames(const WaitHook& = {}) override
    {
        ++listings;
        QStringList names;
        for (const Source& s : sources)
            names << s.name;
        return names;
    }

    std::unique_ptr<ScannerDevice> open(int index, const WaitHook& = {}) override
    {
        openedIndexes << index;
        return std::make_unique<Device>(*this, sources.at(size_t(index)));
    }

private:
    class Device final : public ScannerDevice {
    public:
        Device(FakeScanner& owner, Source source) : owner_(owner), source_(std::move(source)) {}
        std::vector<double> supportedResolutions(const WaitHook& = {}) override
        {
            return source_.resolutions;
        }
        Acquisition acquire(double dpi, const WaitHook& whileWaiting) override
        {
            owner_.requestedResolutions << dpi;
            if (whileWaiting)
                whileWaiting();
            if (cancelled_)
                return {Acquisition::Status::Cancelled, {}, {}};
            if (owner_.outcomes.isEmpty())
                return {Acquisition::Status::Failed, {}, QStringLiteral("Tarama yapılamadı.")};
            return owner_.outcomes.takeFirst();
        }
        void cancel() override { cancelled_ = true; }

    private:
        FakeScanner& owner_;
        Source source_;
        std::atomic<bool> cancelled_{false};
    };
};

} // namespace vesikon

#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

// A lock-free ring of stereo samples between exactly one writer (the audio
// thread) and one reader (the analyser, on the message thread).
//
// The writer copies and publishes: no allocation, lock or system call, and
// it never waits. When the reader has fallen behind and the ring is full, the
// samples that do not fit are dropped (the analyser shows the picture late
// rather than the audio thread ever waiting); the reader can tell from the
// count of dropped samples. The storage is made once, in the constructor.
class StereoSampleRing
{
public:
    // capacity: a power of two.
    explicit StereoSampleRing (size_t capacity);

    size_t capacity() const noexcept { return left.size(); }

    // Writer only. Copies as many of the n samples as fit; returns that number.
    size_t write (const float* leftIn, const float* rightIn, size_t n) noexcept;

    // Reader only. Copies up to maxSamples of the oldest unread samples out;
    // returns how many.
    size_t read (float* leftOut, float* rightOut, size_t maxSamples) noexcept;
    // Reader only. Forgets everything written so far (stale samples from
    // before the analyser was switched on).
    void discardAll() noexcept;
    // Reader only (a snapshot): samples ready to read.
    size_t readable() const noexcept;

    // Samples the writer could not fit, since construction.
    size_t droppedSamples() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    std::vector<float> left, right;
    size_t mask;
    // Counts of samples ever written and read; the difference is the fill.
    alignas (64) std::atomic<size_t> writeCount { 0 };
    alignas (64) std::atomic<size_t> readCount { 0 };
    std::atomic<size_t> dropped { 0 };
};

/*
 * Implements a single-writer, single-reader stereo ring over two equally sized float vectors
 * indexed by free-running counts. write fills free slots and then publishes its count with
 * release; read acquires that count, copies out the oldest samples and publishes its own count
 * back. Indices wrap by masking with capacity minus one, which needs a power of two.
 */
#include "dsp/StereoSampleRing.h"

#include <algorithm>
#include <stdexcept>

StereoSampleRing::StereoSampleRing (size_t capacityToUse)
    : left (capacityToUse), right (capacityToUse), mask (capacityToUse - 1)
{
    // For 6, mask 5 gives 6 & 5 = 4, not zero, so it is refused; sizes below 2 are refused before
    // the mask matters.
    if (capacityToUse < 2 || (capacityToUse & mask) != 0)
        throw std::invalid_argument ("StereoSampleRing: the capacity must be a power of two");
}

size_t StereoSampleRing::write (const float* leftIn, const float* rightIn, size_t n) noexcept
{
    const size_t written = writeCount.load (std::memory_order_relaxed);
    const size_t consumed = readCount.load (std::memory_order_acquire);
    const size_t space = capacity() - (written - consumed);
    const size_t count = std::min (n, space);

    // In at most two runs: up to the end of the storage, then from its start.
    const size_t start = written & mask;
    const size_t first = std::min (count, capacity() - start);
    std::copy (leftIn, leftIn + first, left.data() + start);
    std::copy (rightIn, rightIn + first, right.data() + start);
    // With capacity 8, start 6 and count 5, two samples go to slots 6..7 and three to 0..2;
    // without a wrap these copies are empty.
    std::copy (leftIn + first, leftIn + count, left.data());
    std::copy (rightIn + first, rightIn + count, right.data());

    // Stored after the copies, so the reader's acquire load sees the samples it counts.
    writeCount.store (written + count, std::memory_order_release);
    if (count < n)
        dropped.fetch_add (n - count, std::memory_order_relaxed);
    return count;
}

size_t StereoSampleRing::read (float* leftOut, float* rightOut, size_t maxSamples) noexcept
{
    const size_t consumed = readCount.load (std::memory_order_relaxed);
    const size_t written = writeCount.load (std::memory_order_acquire);
    const size_t count = std::min (maxSamples, written - consumed);

    const size_t start = consumed & mask;
    const size_t first = std::min (count, capacity() - start);
    std::copy (left.data() + start, left.data() + start + first, leftOut);
    std::copy (right.data() + start, right.data() + start + first, rightOut);
    std::copy (left.data(), left.data() + (count - first), leftOut + first);
    std::copy (right.data(), right.data() + (count - first), rightOut + first);

    readCount.store (consumed + count, std::memory_order_release);
    return count;
}

void StereoSampleRing::discardAll() noexcept
{
    readCount.store (writeCount.load (std::memory_order_acquire), std::memory_order_release);
}

size_t StereoSampleRing::readable() const noexcept
{
    return writeCount.load (std::memory_order_acquire) - readCount.load (std::memory_order_relaxed);
}

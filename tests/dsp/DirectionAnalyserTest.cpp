// The stereo analyser: where a panned source lands on the map's axes, what
// anti-phase content and silence look like, its level scale and how fast the
// live picture decays.

#include "dsp/DirectionAnalyser.h"
#include "support/PannedSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <ostream>

namespace
{
using Accumulation = DirectionAnalyser::Accumulation;
constexpr int numRows = DirectionAnalyser::numRows;

struct Cell
{
    int f = -1, row = -1;
    float power = 0.0f;
};

// The strongest cell, among frequency cells [fromF, toF).
Cell strongestCell (const DirectionAnalyser& a, int fromF = 0, int toF = -1)
{
    Cell best;
    for (int f = fromF; f < (toF < 0 ? a.numFrequencies() : toF); ++f)
        for (int row = 0; row < numRows; ++row)
            if (a.averagePower (f, row) > best.power)
                best = { f, row, a.averagePower (f, row) };
    return best;
}

double powerInRows (const DirectionAnalyser& a, int fromRow, int toRow)
{
    double total = 0.0;
    for (int f = 0; f < a.numFrequencies(); ++f)
        for (int row = fromRow; row < toRow; ++row)
            total += a.averagePower (f, row);
    return total;
}

void analyseWhole (DirectionAnalyser& a, const StereoSignal& s)
{
    a.addSamples (s.left.data(), s.right.data(), (int) s.size());
    a.finish();
}

struct Placement
{
    double mapDegrees, hz, rate;
    bool noise;
};

std::ostream& operator<< (std::ostream& os, const Placement& p)
{
    return os << (p.noise ? "noise around " : "tone at ") << p.hz << " Hz at " << p.mapDegrees << " deg, " << p.rate << " Hz rate";
}

class DirectionPlacement : public ::testing::TestWithParam<Placement>
{
};
} // namespace

// A source panned to phi lands in the row that holds phi (rows are one
// degree wide, so within half a degree), at its frequency, with at least
// 99.9 % of its energy in that one row: the direction does not spread with
// the window's leakage or with the noise's random phases.
TEST_P (DirectionPlacement, SourceLandsAtItsPanInItsFrequencyCell)
{
    const auto p = GetParam();
    const size_t length = (size_t) p.rate; // one second
    StereoSignal s (length);
    s.addPanned (p.noise ? bandNoise (length, p.hz / 1.2, p.hz * 1.2, p.rate, 0.2) : sineWave (length, p.hz, p.rate, 0.5),
                 phiOfMapDegrees (p.mapDegrees));

    DirectionAnalyser a (p.rate, Accumulation::wholeSignal);
    analyseWhole (a, s);

    const auto best = strongestCell (a);
    ASSERT_GE (best.row, 0);
    std::printf ("%s: strongest cell %.0f Hz (cell of the source: %.0f Hz), %+.0f deg\n", ::testing::PrintToString (p).c_str(),
                 a.cellCentreHz (best.f), a.cellCentreHz (a.cellOfFrequency (p.hz)), DirectionAnalyser::directionDegrees (best.row));
    EXPECT_LE (std::abs (DirectionAnalyser::directionDegrees (best.row) - p.mapDegrees), 0.5);
    if (! p.noise)
        EXPECT_EQ (best.f, a.cellOfFrequency (p.hz));
    else
        EXPECT_NEAR (best.f, a.cellOfFrequency (p.hz), 3); // within the band's +-1.2x

    const double inRow = powerInRows (a, best.row, best.row + 1);
    const double all = powerInRows (a, 0, numRows);
    EXPECT_GE (inRow / all, 0.999);
}

INSTANTIATE_TEST_SUITE_P (PannedSources, DirectionPlacement,
                          ::testing::Values (Placement { -45.0, 1000.0, 48000.0, false },
                                             Placement { -25.0, 1000.0, 48000.0, false },
                                             Placement { -10.0, 120.0, 44100.0, false },
                                             Placement { 0.0, 5000.0, 48000.0, false },
                                             Placement { 12.0, 15000.0, 96000.0, false },
                                             Placement { 33.0, 440.0, 192000.0, false },
                                             Placement { 45.0, 2000.0, 48000.0, false },
                                             Placement { -37.0, 3000.0, 48000.0, true },
                                             Placement { 20.0, 6000.0, 44100.0, true },
                                             Placement { 40.0, 400.0, 96000.0, true }));

// The picture the issue asks for: a 1 kHz tone at -25 deg and 4-8 kHz noise
// at +20 deg in one signal, each found where it was placed.
TEST (DirectionAnalyser, ToneAndNoiseInOneSignalEachLandWhereTheyWerePlaced)
{
    const double rate = 48000.0;
    const size_t length = 96000;
    StereoSignal s (length);
    s.addPanned (sineWave (length, 1000.0, rate, 0.25), phiOfMapDegrees (-25.0));
    s.addPanned (bandNoise (length, 4000.0, 8000.0, rate, 0.1), phiOfMapDegrees (20.0));

    DirectionAnalyser a (rate, Accumulation::wholeSignal);
    analyseWhole (a, s);

    const auto tone = strongestCell (a, 0, a.cellOfFrequency (2000.0));
    EXPECT_LE (std::abs (tone.f - a.cellOfFrequency (1000.0)), 1);
    EXPECT_LE (std::abs (DirectionAnalyser::directionDegrees (tone.row) + 25.0), 2.0);

    const auto noise = strongestCell (a, a.cellOfFrequency (2000.0), a.numFrequencies());
    EXPECT_GE (noise.f, a.cellOfFrequency (4000.0));
    EXPECT_LE (noise.f, a.cellOfFrequency (8000.0));
    EXPECT_LE (std::abs (DirectionAnalyser::directionDegrees (noise.row) - 20.0), 2.0);

    // Every noise cell between 4.5 and 7.5 kHz has its strongest row at +20.
    for (int f = a.cellOfFrequency (4500.0); f <= a.cellOfFrequency (7500.0); ++f)
    {
        const auto column = strongestCell (a, f, f + 1);
        EXPECT_EQ (DirectionAnalyser::directionDegrees (column.row), 20.0) << "cell at " << a.cellCentreHz (f) << " Hz";
    }
    // Nothing in phase shows as anti-phase (only rounding, far below the picture).
    EXPECT_LT (powerInRows (a, DirectionAnalyser::antiPhaseRow, numRows), 1.0e-9 * powerInRows (a, 0, numRows));
}

// Left against turned-over right has no pan: all of it in the anti-phase
// row, none on the direction axis. Silence gives an empty picture.
TEST (DirectionAnalyser, AntiPhaseNoiseShowsOnlyAsAntiPhaseAndSilenceAsNothing)
{
    const double rate = 48000.0;
    const size_t length = 48000;
    for (const double mapDegrees : { 0.0, -20.0, 30.0 })
    {
        StereoSignal s (length);
        s.addPanned (bandNoise (length, 200.0, 12000.0, rate, 0.1), phiOfMapDegrees (mapDegrees), true);
        DirectionAnalyser a (rate, Accumulation::wholeSignal);
        analyseWhole (a, s);
        EXPECT_GT (powerInRows (a, DirectionAnalyser::antiPhaseRow, numRows), 1.0e-4) << mapDegrees;
        EXPECT_EQ (powerInRows (a, 0, DirectionAnalyser::numDirections), 0.0) << mapDegrees;
    }

    StereoSignal silence (length);
    DirectionAnalyser a (rate, Accumulation::wholeSignal);
    analyseWhole (a, silence);
    EXPECT_GT (a.framesAnalysed(), 0);
    EXPECT_EQ (powerInRows (a, 0, numRows), 0.0);
}

// The level scale: a full-scale sine, however it is panned, sums to 0 dB
// over its cells; one at -20 dBFS to -20 dB.
TEST (DirectionAnalyser, FullScaleSineReadsZeroDecibelsWhereverPanned)
{
    const double rate = 44100.0;
    for (const double peakLevel : { 1.0, 0.1 })
        for (const double mapDegrees : { -45.0, 0.0, 27.0 })
        {
            StereoSignal s (3 * 44100); // ten of the average's time constants
            s.addPanned (sineWave (s.size(), 997.0, rate, peakLevel), phiOfMapDegrees (mapDegrees));
            DirectionAnalyser a (rate, Accumulation::live);
            a.addSamples (s.left.data(), s.right.data(), (int) s.size());
            const double db = 10.0 * std::log10 (powerInRows (a, 0, numRows));
            EXPECT_NEAR (db, 20.0 * std::log10 (peakLevel), 0.05) << mapDegrees;
        }
}

// The live picture: after a steady tone stops, the average falls to 1/e of
// its power (-4.3 dB) in 300 ms; the peak stays for a second, then falls
// 10 dB a second.
TEST (DirectionAnalyser, LiveAverageDecaysIn300MsAndPeakHoldsThenFallsSlower)
{
    const double rate = 48000.0;
    DirectionAnalyser a (rate, Accumulation::live);
    StereoSignal tone (96000);
    tone.addPanned (sineWave (tone.size(), 1000.0, rate, 0.5), phiOfMapDegrees (0.0));
    a.addSamples (tone.left.data(), tone.right.data(), (int) tone.size());

    const auto cell = strongestCell (a);
    const float steadyDb = DirectionAnalyser::decibels (a.averagePower (cell.f, cell.row));

    // Silence, measured from the moment the tone has left the window.
    std::vector<float> silence (96000, 0.0f);
    a.addSamples (silence.data(), silence.data(), a.getFrameSize());
    const float averageDb = DirectionAnalyser::decibels (a.averagePower (cell.f, cell.row));
    auto after = [&] (double seconds)
    {
        a.addSamples (silence.data(), silence.data(), (int) std::lround (seconds * rate));
    };
    const float heldDb = DirectionAnalyser::decibels (a.peakPower (cell.f, cell.row));
    after (0.3);
    EXPECT_NEAR (DirectionAnalyser::decibels (a.averagePower (cell.f, cell.row)) - averageDb, -4.34f, 0.2f);
    after (0.6); // 0.9 s: still held
    EXPECT_NEAR (DirectionAnalyser::decibels (a.peakPower (cell.f, cell.row)), heldDb, 0.01f);
    after (1.1); // 2 s: a second of falling
    EXPECT_NEAR (DirectionAnalyser::decibels (a.peakPower (cell.f, cell.row)) - heldDb, -10.0f, 1.0f);
    EXPECT_LT (DirectionAnalyser::decibels (a.averagePower (cell.f, cell.row)), heldDb - 25.0f);
    EXPECT_NEAR (heldDb, steadyDb, 1.0f);
}

// A burst of huge but finite samples (a broken plug-in ahead of this one)
// leaves the live picture readable once normal audio returns: no cell
// becomes infinite or not a number, and the tone that follows shows at its
// level.
TEST (DirectionAnalyser, AHugeBurstDoesNotBlankThePicture)
{
    const double rate = 48000.0;
    DirectionAnalyser a (rate, Accumulation::live);
    std::vector<float> burst ((size_t) a.getFrameSize(), 1.0e20f);
    a.addSamples (burst.data(), burst.data(), (int) burst.size());

    StereoSignal tone (144000); // 3 s
    tone.addPanned (sineWave (tone.size(), 1000.0, rate, 1.0), phiOfMapDegrees (0.0));
    a.addSamples (tone.left.data(), tone.right.data(), (int) tone.size());

    for (int f = 0; f < a.numFrequencies(); ++f)
        for (int row = 0; row < numRows; ++row)
        {
            ASSERT_TRUE (std::isfinite (a.averagePower (f, row))) << "cell " << f << ", " << row;
            ASSERT_TRUE (std::isfinite (a.peakPower (f, row))) << "cell " << f << ", " << row;
        }
    const auto cell = strongestCell (a, a.cellOfFrequency (500.0), a.cellOfFrequency (2000.0) + 1);
    EXPECT_EQ (cell.row, 45) << "the tone in the centre";
    EXPECT_NEAR (DirectionAnalyser::decibels (a.averagePower (cell.f, cell.row)), 0.0f, 1.0f) << "a full-scale sine at 0 dB";
}

// Frames last about as long at any rate: the frame grows with the rate, the
// overlap stays 75 %.
TEST (DirectionAnalyser, FrameScalesWithTheRate)
{
    struct Case { double rate; int frame; };
    for (const auto c : { Case { 22050.0, 4096 }, Case { 44100.0, 4096 }, Case { 48000.0, 4096 },
                          Case { 88200.0, 8192 }, Case { 96000.0, 8192 }, Case { 192000.0, 16384 } })
    {
        EXPECT_EQ (DirectionAnalyser::frameSizeFor (c.rate), c.frame) << c.rate;
        DirectionAnalyser a (c.rate, Accumulation::live);
        EXPECT_EQ (a.getHopSize() * 4, a.getFrameSize());
    }
}

/*
 * Checks the rating engine on the "FC 20" test model. It covers how the fan curve turns an
 * available static pressure into an air flow and three air-flow factors, and how a direct rating
 * at the set water temperatures fills each speed's capacities, water flow and pressure drop. It
 * also covers how the solvers search for the outlet temperature that gives a required water flow
 * or pressure drop. The engine reads its conditions from the global Stato and writes its results
 * into per-speed arrays of the model, so each test sets Stato, calls one engine function and reads
 * the arrays. Failed ratings are checked against a marker written beforehand, and a bisection
 * gives exact outlets to compare the solvers with.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "ModelliProva.h"
#include "engine/Calcoli.h"
#include "engine/Correzioni.h"
#include "engine/Records.h"
#include "platform/Errors.h"

using fc::test::condizioniProva;
using fc::test::modelloProva;

namespace {

// Each test gets a new "FC 20" model and the test conditions. The member initialiser builds the
// model when the fixture is constructed, before SetUp runs condizioniProva. A test that changes
// Stato and then needs another model calls condizioniProva again first, because the engine reads
// the conditions from the shared Stato.
class Calcoli : public ::testing::Test {
protected:
    void SetUp() override { condizioniProva(); }
    std::unique_ptr<fancoil> model = modelloProva(QStringLiteral("FC 20"));
};

// Fills every result field of speed s with a value no rating produces.
void riempiVecchi(fancoil& m, int s)
{
    // 123.25 is exact in binary (493 / 4), so the EXPECT_EQ checks that follow can tell a field
    // left untouched from one that was written. The failure tests expect 0 in its place.
    for (PerSpeed* f : {&m.TIngFreddo, &m.TUscFreddo, &m.PortataFreddo, &m.PerditaFreddo, &m.ResaTotKcal, &m.ResaTotW,
                        &m.ResaSensKcal, &m.ResaSensW, &m.TIngCaldo, &m.TUscCaldo, &m.PortataCaldo, &m.PerditaCaldo,
                        &m.ResaCaldoKcal, &m.ResaCaldoW})
        (*f)[s] = 123.25;
}

// Checks the eight cooling results of speed s. Run after riempiVecchi, a 0 here shows that the
// rating cleared the marker rather than leaving it.
void expectFreddoZero(const fancoil& m, int s)
{
    for (const PerSpeed* f : {&m.TIngFreddo, &m.TUscFreddo, &m.PortataFreddo, &m.PerditaFreddo, &m.ResaTotKcal,
                              &m.ResaTotW, &m.ResaSensKcal, &m.ResaSensW})
        EXPECT_EQ((*f)[s], 0.0);
}

// The six heating results, checked as expectFreddoZero checks the cooling ones.
void expectCaldoZero(const fancoil& m, int s)
{
    for (const PerSpeed* f : {&m.TIngCaldo, &m.TUscCaldo, &m.PortataCaldo, &m.PerditaCaldo, &m.ResaCaldoKcal, &m.ResaCaldoW})
        EXPECT_EQ((*f)[s], 0.0);
}

TEST_F(Calcoli, FanCurve)
{
    // Speed 3: QA 500, 460, 420, .. at PSA 5, 15, 25, ..
    struct Case {
        double x;
        bool found;
        double q;
    } cases[] = {
        {5, true, 500},              // first point, exact
        {25, true, 420},             // a middle point, exact
        {75, true, 220},             // last point, exact
        {20, true, 440},             // halfway between two points
        {17.5, true, 450},
        {0, true, 500},              // below the first point: extrapolated to 520, capped
        {-100, true, 500},
        {80, false, 220},            // above the curve: last point, not found
    };
    // Neighbouring points differ by 40 m3/h over 10 Pa, which is 4 per Pa: at 17.5 Pa the flow is
    // 460 - 2.5 * 4 = 450. Every case leaves a flow and three factors, whether or not the pressure
    // was found on the curve.
    for (const Case& c : cases) {
        // Only a pressure above the last point, 75 Pa, reports false; below the first point the
        // capped flow still counts as found.
        EXPECT_EQ(calcolaPortataAria(*model, 3, c.x), c.found) << c.x;
        EXPECT_DOUBLE_EQ(model->PortataAriaEff[3], c.q) << c.x;
        // The factors are powers of the effective flow over the nominal one, 500 for speed 3, with
        // exponents 0.8 (sensible), 0.9 (total) and 0.85 (heating). At 450 m3/h, r = 0.9.
        const double r = c.q / 500;
        EXPECT_DOUBLE_EQ(model->FattoreSens[3], std::pow(r, 0.8)) << c.x;
        EXPECT_DOUBLE_EQ(model->FattoreTot[3], std::pow(r, 0.9)) << c.x;
        EXPECT_DOUBLE_EQ(model->FattoreCaldo[3], std::pow(r, 0.85)) << c.x;
    }
    // The nominal air flow gives factors of exactly 1.
    calcolaPortataAria(*model, 2, 5);
    // EXPECT_EQ rather than a tolerance: speed 2's curve gives its nominal flow at 5 Pa, so the
    // ratio is exactly 1, and so is every power of it.
    EXPECT_EQ(model->FattoreSens[2], 1.0);
    EXPECT_EQ(model->FattoreTot[2], 1.0);
    EXPECT_EQ(model->FattoreCaldo[2], 1.0);
}

// Curve points at the ends of the integer range: their difference does not
// fit an int, the air flow is still the straight line between them.
TEST_F(Calcoli, FanCurveWithExtremeAirFlowsStaysExact)
{
    struct Case {
        int qa1, qa2;
        double x, q;
    } cases[] = {
        {2000000000, -2000000000, 7.5, 1e9},    // a quarter of the way down
        {2147483647, -2147483647 - 1, 10, -0.5}, // halfway: the whole range
        {-2147483647 - 1, 2147483647, 10, -2147483648.0}, // rising curve, capped at the first point
    };
    // Only the first two points change, and they stay at 5 and 15 Pa, so 7.5 Pa lies a quarter of
    // the way along: 2e9 - 0.25 * 4e9 = 1e9. In the third case the line would give -0.5 at 10 Pa,
    // but the cap holds the flow at the first point's even inside the first segment.
    for (const Case& c : cases) {
        model->QA[3][1] = c.qa1;
        model->QA[3][2] = c.qa2;
        // A nominal flow of 1e9, with the exponents set to 1 below, makes the sensible factor the
        // flow divided by 1e9.
        model->PortAria[3] = 1000000000;
        // std::pow of a negative ratio to a non-integral exponent is NaN; an exponent of 1 keeps
        // the ratio as it is.
        model->n = model->m = model->p = 1; // keep the factors real for negative flows
        EXPECT_TRUE(calcolaPortataAria(*model, 3, c.x)) << c.qa1 << " " << c.qa2;
        EXPECT_DOUBLE_EQ(model->PortataAriaEff[3], c.q) << c.qa1 << " " << c.qa2;
        EXPECT_DOUBLE_EQ(model->FattoreSens[3], c.q / 1e9);
    }
}

// An evaluation kept from before gives way to any change of what the curve
// is computed from, whichever model was evaluated in between: after each
// change the factors and the air flow are those of a model that never had
// the curve evaluated, to the bit.
TEST_F(Calcoli, FanCurveFollowsEveryChangeOfItsInputs)
{
    const struct {
        const char* what;
        void (*change)(fancoil&, double& x);
    } cases[] = {
        {"curve flow", [](fancoil& m, double&) { m.QA[3][2] -= 7; }},
        {"curve pressure", [](fancoil& m, double&) { m.PSA[3][2] = std::nextafter(m.PSA[3][2], 100.0); }},
        {"nominal flow", [](fancoil& m, double&) { m.PortAria[3] += 1; }},
        {"sensible exponent", [](fancoil& m, double&) { m.n = std::nextafter(m.n, 1.0); }},
        {"total exponent", [](fancoil& m, double&) { m.m = m.n; }},
        {"heating exponent", [](fancoil& m, double&) { m.p = 0.7; }},
        {"pressure", [](fancoil&, double& x) { x = std::nextafter(x, 0.0); }},
        {"negative zero", [](fancoil&, double& x) { x = -0.0; }},
        {"nothing", [](fancoil&, double&) {}},
    };
    auto other = modelloProva(QStringLiteral("FC 30"), 1.5);
    double x = 17.5;
    // The model, x and the changes carry over from case to case. Each case changes one input on
    // top of the previous ones, and "negative zero" and "nothing" re-evaluate at the pressure the
    // earlier cases left in x.
    for (const auto& c : cases) {
        calcolaPortataAria(*model, 3, x);
        // Another model is evaluated at a different pressure between the two evaluations of this
        // one.
        calcolaPortataAria(*other, 3, 40);
        c.change(*model, x);
        calcolaPortataAria(*model, 3, x);
        // A model built now has never been evaluated. It takes every input of the curve from the
        // changed model, so any difference in the outputs comes from state that the changed model
        // kept.
        auto fresh = modelloProva(QStringLiteral("FC 20"));
        fresh->QA = model->QA;
        fresh->PSA = model->PSA;
        fresh->PortAria = model->PortAria;
        fresh->n = model->n;
        fresh->m = model->m;
        fresh->p = model->p;
        calcolaPortataAria(*fresh, 3, x);
        for (const PerSpeed fancoil::*f :
             {&fancoil::PortataAriaEff, &fancoil::FattoreSens, &fancoil::FattoreTot, &fancoil::FattoreCaldo}) {
            const double got = ((*model).*f)[3], want = ((*fresh).*f)[3];
            // memcmp compares the bits. 0.0 and -0.0 differ here although == calls them equal, and
            // a NaN matches a NaN with the same bits, which == never does.
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << c.what << ": " << got << " instead of " << want;
        }
    }
}

TEST_F(Calcoli, FanCurveAtTheClampedPressure)
{
    // A pressure above the curve is limited to the last point's 75 Pa. The cooling rating uses the
    // limited pressure, so the flow is the last point's 220 m3/h rather than an extrapolation.
    Stato.PressioneDisponibile[3] = 500;
    EXPECT_EQ(pressioneLimitata(*model, 3), 75);
    Stato.TempIngAcquaFreddo = 7;
    calcolaFreddoTemperature(*model, 3);
    EXPECT_DOUBLE_EQ(model->PortataAriaEff[3], 220);
}

TEST_F(Calcoli, DirectCooling)
{
    // Under the test conditions the water enters at 7 and leaves at 12, so the mean water
    // temperature is 9.5. 27 and 19 are the air's dry and wet bulb temperatures, 80 and 200 are
    // the sensible and total coefficients, and the factors are 1 at this pressure.
    calcolaFreddoTemperature(*model, 3);
    // Tm = 9.5; factors 1.
    const double qsens = 80 * (27 - 9.5);
    const double qtot = 200 * (19 - 9.5);
    EXPECT_EQ(model->TIngFreddo[3], 7);
    EXPECT_EQ(model->TUscFreddo[3], 12);
    EXPECT_DOUBLE_EQ(model->ResaSensKcal[3], qsens);
    EXPECT_DOUBLE_EQ(model->ResaTotKcal[3], qtot);
    // Watts are kcal/h divided by 0.86, to the bit.
    EXPECT_EQ(model->ResaTotW[3], model->ResaTotKcal[3] / 0.86);
    EXPECT_EQ(model->ResaSensW[3], model->ResaSensKcal[3] / 0.86);
    // The water flow is the total capacity over the water's 5 K rise: 200 * 9.5 / 5 = 380.
    EXPECT_DOUBLE_EQ(model->PortataFreddo[3], qtot / 5);
    EXPECT_DOUBLE_EQ(model->PerditaFreddo[3], perditaCarico(9.5, qtot / 5, 80));
    EXPECT_FALSE(model->NonCalcolatoFreddo[3]);
}

TEST_F(Calcoli, KcalToWatt)
{
    // 860 kcal/h of total capacity is 1000 W.
    model->CoeffResaFrigTot[3] = 860 / 9.5;
    model->CoeffResaFrigSens[3] = 40;
    calcolaFreddoTemperature(*model, 3);
    EXPECT_DOUBLE_EQ(model->ResaTotKcal[3], 860);
    EXPECT_DOUBLE_EQ(model->ResaTotW[3], 1000);
    // For heating the difference is 45 K (mean water 65 against air 20), so 860 / 45 also gives
    // 860 kcal/h.
    model->CoeffResaTerm[3] = 860.0 / 45;
    calcolaCaldoTemperature(*model, 3);
    EXPECT_DOUBLE_EQ(model->ResaCaldoW[3], 1000);
}

TEST_F(Calcoli, SensibleAboveTotal)
{
    // The total relation would give 200 * (12 - 9.5) = 500 kcal/h against a sensible 80 * 17.5 =
    // 1400. The total is raised to the sensible, and the water flow follows from it: 1400 / 5 =
    // 280.
    Stato.TBUFreddo = 12; // dry air: the total relation gives less than the sensible one
    calcolaFreddoTemperature(*model, 3);
    const double qsens = 80 * (27 - 9.5);
    EXPECT_DOUBLE_EQ(model->ResaTotKcal[3], qsens);
    EXPECT_DOUBLE_EQ(model->ResaSensKcal[3], qsens);
    EXPECT_DOUBLE_EQ(model->ResaTotW[3], model->ResaSensW[3]);
    EXPECT_DOUBLE_EQ(model->PortataFreddo[3], qsens / 5);
}

// A direct rating whose water is on the wrong side of the air, or whose
// outlet is on the wrong side of its inlet, rates nothing: the speed is not
// rated and none of its fields holds a negative or an earlier value.
TEST_F(Calcoli, DirectRatingsWithWaterOnTheWrongSideAreNotRated)
{
    struct Case {
        const char* name;
        bool cooling;
        double inlet, outlet;
    } cases[] = {
        {"cooling water warmer than the air", true, 25, 30},
        {"cooling outlet colder than the inlet", true, 10, 7},
        {"heating water colder than the air", false, 18, 14},
        {"heating outlet warmer than the inlet", false, 50, 60},
        {"heating water at the air's temperature", false, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the test conditions and a new model, so one case's water
        // temperatures do not reach the next.
        condizioniProva();
        if (c.cooling) {
            // A dry bulb of 24 and a wet bulb of 17 put the case's water at or above the air for
            // the first case.
            Stato.TBSFreddo = 24;
            Stato.TBUFreddo = 17;
            Stato.TempIngAcquaFreddo = c.inlet;
            Stato.TempUscAcquaFreddo = c.outlet;
        } else {
            Stato.TempIngAcquaCaldo = c.inlet;
            Stato.TempUscAcquaCaldo = c.outlet;
        }
        auto m = modelloProva(QStringLiteral("FC 20"));
        // The marker makes the zero checks below meaningful: a field that was left alone would
        // still read 123.25.
        riempiVecchi(*m, 3);
        if (c.cooling) {
            calcolaFreddoTemperature(*m, 3);
            EXPECT_TRUE(m->NonCalcolatoFreddo[3]);
            expectFreddoZero(*m, 3);
        } else {
            calcolaCaldoTemperature(*m, 3);
            EXPECT_TRUE(m->NonCalcolatoCaldo[3]);
            expectCaldoZero(*m, 3);
        }
        // The air side was still evaluated.
        EXPECT_EQ(m->PortataAriaEff[3], 500);
    }
}

TEST_F(Calcoli, GlycolAndAltitudeFactors)
{
    // The two calls together scale the sensible capacity by 0.93 * 0.98, the total by 0.95 * 0.98
    // and the heating by 0.94 * 0.98. The test with glycol alone shows 0.98 on the total, which
    // leaves 0.93, 0.95 and 0.94 to the altitude.
    correzioneGlicole(20);
    correzioneAltitudine(1000);
    calcolaFreddoTemperature(*model, 3);
    const double qsens = 80 * 17.5 * 0.93;
    const double qtot = 200 * 9.5 * 0.95;
    EXPECT_DOUBLE_EQ(model->ResaSensKcal[3], qsens * 0.98);
    EXPECT_DOUBLE_EQ(model->ResaTotKcal[3], qtot * 0.98);
    // Flow and pressure drop are corrected separately from the raw flow.
    EXPECT_DOUBLE_EQ(model->PortataFreddo[3], 1.054 * qtot / 5);
    // The pressure drop is taken at the flow without the 1.054 and is multiplied by 1.249
    // afterwards.
    EXPECT_DOUBLE_EQ(model->PerditaFreddo[3], perditaCarico(9.5, qtot / 5, 80) * 1.249);

    calcolaCaldoTemperature(*model, 3);
    // 45 K between mean water 65 and air 20, times the coefficient 65 and 0.94. The flow divides
    // by the water's 10 K drop.
    const double q = 65 * 45 * 0.94;
    EXPECT_EQ(model->TIngCaldo[3], 70);
    EXPECT_EQ(model->TUscCaldo[3], 60);
    EXPECT_DOUBLE_EQ(model->ResaCaldoKcal[3], q * 0.98);
    EXPECT_DOUBLE_EQ(model->ResaCaldoW[3], q * 0.98 / 0.86);
    EXPECT_DOUBLE_EQ(model->PortataCaldo[3], 1.054 * q / 10);
    EXPECT_DOUBLE_EQ(model->PerditaCaldo[3], perditaCarico(65, q / 10, 50) * 1.249);
}

TEST_F(Calcoli, TrialKernelsWriteOnlyWhenStoring)
{
    // At 0 Pa the flow is capped at the first point's 500, the nominal flow, so every factor is 1
    // and the kernels below give the plain formulas.
    calcolaPortataAria(*model, 3, 0);
    riempiVecchi(*model, 3);
    // With false the kernels only return a value. The flow and pressure drop for an outlet of 12,
    // with sensible 80 and total 200, come back while every stored field keeps the marker.
    const double flow = resaFreddoPortata(*model, 3, false, 12, 80, 200);
    const double pd = resaFreddoPDC(*model, 3, false, 12, 80, 200);
    EXPECT_DOUBLE_EQ(flow, 200 * 9.5 / 5);
    EXPECT_DOUBLE_EQ(pd, perditaCarico(9.5, flow, 80));
    EXPECT_DOUBLE_EQ(resaCaldoPortata(*model, 3, false, 60, 65), 65 * 45 / 10.0);
    EXPECT_DOUBLE_EQ(resaCaldoPDC(*model, 3, false, 60, 65), perditaCarico(65, 65 * 45 / 10.0, 50));
    EXPECT_EQ(model->PortataFreddo[3], 123.25);
    EXPECT_EQ(model->ResaCaldoW[3], 123.25);
    // With true the same call stores the flow, its pressure drop and the outlet temperature.
    resaFreddoPortata(*model, 3, true, 12, 80, 200);
    EXPECT_DOUBLE_EQ(model->PortataFreddo[3], flow);
    EXPECT_DOUBLE_EQ(model->PerditaFreddo[3], pd);
    EXPECT_EQ(model->TUscFreddo[3], 12);
}

// The outlet temperature at which f falls to target, to full precision.
template <class F>
double soluzioneEsatta(double a, double b, double target, F f)
{
    // Bisection on [a, b], which needs f above target at a and below it at b; a may be the larger
    // end. 200 halvings outrun a double's precision, so a and b end on neighbouring values.
    for (int i = 0; i < 200; ++i) {
        const double mid = (a + b) / 2;
        (f(mid) > target ? a : b) = mid;
    }
    return (a + b) / 2;
}

TEST_F(Calcoli, CoolingAtARequiredFlowWithGlycol)
{
    correzioneGlicole(20);
    // With the glycol's 1.054 flow factor, 1054 is searched as 1000 of raw flow. The bisection
    // runs on the raw kernel from just above the 7-degree inlet.
    ASSERT_TRUE(calcolaFreddoPortata(*model, 3, 1054));
    // Searched as 1000 l/h raw.
    const double exact = soluzioneEsatta(7.001, 20, 1000, [&](double T) { return resaFreddoPortata(*model, 3, false, T, 80, 200); });
    const double T = model->TUscFreddo[3];
    EXPECT_NEAR(T, exact, 0.0001);
    EXPECT_NEAR(model->PortataFreddo[3], 1054, 0.5);
    EXPECT_DOUBLE_EQ(model->PortataFreddo[3], resaFreddoPortata(*model, 3, false, T, 80, 200) * 1.054);
    // The total capacity at the found outlet: mean water (T + 7) / 2 against the 19-degree wet
    // bulb, times the glycol's 0.98.
    EXPECT_DOUBLE_EQ(model->ResaTotKcal[3], 200 * (19 - (T + 7) / 2) * 0.98);
    EXPECT_FALSE(model->NonCalcolatoFreddo[3]);
}

TEST_F(Calcoli, SolversFindTheOutletTemperature)
{
    struct Case {
        const char* name;
        bool (*solve)(fancoil&, int, double);
        double target;
        bool cooling, pd;
    } cases[] = {
        {"cooling flow", calcolaFreddoPortata, 250, true, false},
        {"cooling pressure drop", calcolaFreddoPDC, 8, true, true},
        {"heating flow", calcolaCaldoPortata, 200, false, false},
        {"heating pressure drop", calcolaCaldoPDC, 12, false, true},
    };
    // Each speed is solved with itself as the reference speed, so the stored flow or drop is the
    // one searched on that speed.
    for (const Case& c : cases) {
        for (int s = 1; s <= 3; ++s) {
            Stato.VeloCalcolo = s;
            SCOPED_TRACE(testing::Message() << c.name << " speed " << s);
            ASSERT_TRUE(c.solve(*model, s, c.target));
            // The test model's coefficients scale with the nominal flow. For speed 3, 0.16 * 500 =
            // 80 sensible, 0.4 * 500 = 200 total and 0.13 * 500 = 65 heating, the values the other
            // tests pass directly.
            const auto f = [&](double T) {
                if (c.cooling)
                    return c.pd ? resaFreddoPDC(*model, s, false, T, 0.16 * model->PortAria[s], 0.4 * model->PortAria[s])
                                : resaFreddoPortata(*model, s, false, T, 0.16 * model->PortAria[s], 0.4 * model->PortAria[s]);
                return c.pd ? resaCaldoPDC(*model, s, false, T, 0.13 * model->PortAria[s])
                            : resaCaldoPortata(*model, s, false, T, 0.13 * model->PortAria[s]);
            };
            const double T = c.cooling ? model->TUscFreddo[s] : model->TUscCaldo[s];
            // Cooling outlets are searched between just above the 7-degree inlet and the 19-degree
            // wet bulb. Heating outlets are searched between just below the 70-degree inlet and
            // the 20-degree air.
            const double exact = c.cooling ? soluzioneEsatta(7.001, 19, c.target, f)
                                           : soluzioneEsatta(69.999, 20, c.target, f);
            EXPECT_NEAR(T, exact, 0.0001);
            const double stored = c.cooling ? (c.pd ? model->PerditaFreddo[s] : model->PortataFreddo[s])
                                            : (c.pd ? model->PerditaCaldo[s] : model->PortataCaldo[s]);
            // The stored value is the kernel's at the stored outlet, and it lies within 0.1 % of
            // the target.
            EXPECT_DOUBLE_EQ(stored, f(T));
            EXPECT_NEAR(stored, c.target, c.target * 0.001);
        }
    }
}

// Targets whose outlet lies within the last degree before the air
// temperature: the 1 K walk would step past the air, the search must not.
TEST_F(Calcoli, SolversReachTargetsJustShortOfTheAirTemperature)
{
    struct Case {
        const char* name;
        bool cooling, pd;
        double outlet; // the outlet that gives the target
    } cases[] = {
        {"cooling flow", true, false, 26.5},
        {"cooling pressure drop", true, true, 26.5},
        {"cooling flow, outlet 0.1 K short of the air", true, false, 26.9},
        {"heating flow", false, false, 20.5},
        {"heating pressure drop", false, true, 20.5},
        {"heating flow, outlet 0.1 K short of the air", false, false, 20.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        condizioniProva();
        // A wet bulb of 19.5 keeps the total capacity positive with an outlet near 27: at 26.9 the
        // mean water is 16.95.
        Stato.TBUFreddo = 19.5;
        auto m = modelloProva(QStringLiteral("FC 20"));
        // The kernels in f read the air-side factors, so the curve is evaluated first, at the
        // pressure the rating would use.
        calcolaPortataAria(*m, 3, pressioneLimitata(*m, 3));
        const auto f = [&](double T) {
            if (c.cooling)
                return c.pd ? resaFreddoPDC(*m, 3, false, T, 80, 200) : resaFreddoPortata(*m, 3, false, T, 80, 200);
            return c.pd ? resaCaldoPDC(*m, 3, false, T, 65) : resaCaldoPortata(*m, 3, false, T, 65);
        };
        // The target is what the kernel gives at the known outlet, so a solver that reaches it
        // must return that outlet.
        const double target = f(c.outlet);
        ASSERT_GT(target, 0);
        bool ok = false;
        if (c.cooling)
            ok = c.pd ? calcolaFreddoPDC(*m, 3, target) : calcolaFreddoPortata(*m, 3, target);
        else
            ok = c.pd ? calcolaCaldoPDC(*m, 3, target) : calcolaCaldoPortata(*m, 3, target);
        EXPECT_TRUE(ok);
        if (!ok)
            continue;
        EXPECT_NEAR(c.cooling ? m->TUscFreddo[3] : m->TUscCaldo[3], c.outlet, 0.0002);
        EXPECT_FALSE(c.cooling ? m->NonCalcolatoFreddo[3] : m->NonCalcolatoCaldo[3]);
        EXPECT_GT(c.cooling ? m->ResaTotKcal[3] : m->ResaCaldoKcal[3], 0);
    }
}

TEST_F(Calcoli, SolversCopyTheReferenceSpeedsWaterValues)
{
    // Speed 2 is the reference speed: the later speed-3 search for 400 still leaves speed 2's 300
    // on every speed.
    Stato.VeloCalcolo = 2;
    ASSERT_TRUE(calcolaFreddoPortata(*model, 2, 300));
    ASSERT_TRUE(calcolaFreddoPortata(*model, 3, 400));
    // Every speed shows the reference speed's flow and pressure drop, while
    // temperatures and capacities stay per speed.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(model->PortataFreddo[k], 300, 0.5) << k;
        EXPECT_EQ(model->PerditaFreddo[k], model->PerditaFreddo[2]) << k;
    }
    // Speed 3's outlet comes from its own search for 400, not from speed 2's.
    EXPECT_NE(model->TUscFreddo[3], model->TUscFreddo[2]);
    // The same holds for heating: speed 3 is solved for 10 kPa, then the reference speed for 5,
    // and every speed shows 5.
    ASSERT_TRUE(calcolaCaldoPDC(*model, 3, 10));
    ASSERT_TRUE(calcolaCaldoPDC(*model, 2, 5));
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(model->PerditaCaldo[k], 5, 0.01) << k;
}

TEST_F(Calcoli, UnreachableTargetsEndQuickly)
{
    struct Case {
        const char* name;
        void (*setup)();
        bool (*solve)(fancoil&, int, double);
        double target;
        bool cooling;
    } cases[] = {
        {"cooling water warmer than the air", [] { Stato.TempIngAcquaFreddo = 25; Stato.TBSFreddo = 24; Stato.TBUFreddo = 18; },
         calcolaFreddoPortata, 300, true},
        {"cooling pressure drop, water warmer than the air",
         [] { Stato.TempIngAcquaFreddo = 25; Stato.TBSFreddo = 24; Stato.TBUFreddo = 18; }, calcolaFreddoPDC, 10, true},
        {"cooling flow above any reachable", [] {}, calcolaFreddoPortata, 1e12, true},
        {"cooling pressure drop above any reachable", [] {}, calcolaFreddoPDC, 1e12, true},
        {"cooling zero flow", [] {}, calcolaFreddoPortata, 0, true},
        {"cooling zero pressure drop", [] {}, calcolaFreddoPDC, 0, true},
        {"heating water colder than the air", [] { Stato.TempIngAcquaCaldo = 15; }, calcolaCaldoPortata, 200, false},
        {"heating pressure drop, water colder than the air", [] { Stato.TempIngAcquaCaldo = 15; }, calcolaCaldoPDC, 5, false},
        {"heating flow above any reachable", [] {}, calcolaCaldoPortata, 1e12, false},
        // So little water that it would leave colder than the air it heats.
        {"heating flow below any reachable", [] {}, calcolaCaldoPortata, 1, false},
        {"heating pressure drop below any reachable", [] {}, calcolaCaldoPDC, 1e-6, false},
        {"cooling flow below any reachable", [] {}, calcolaFreddoPortata, 1, true},
        {"heating mean water above the coefficient table", [] { Stato.TempIngAcquaCaldo = 300; }, calcolaCaldoPortata, 200, false},
        {"cooling mean water leaving the coefficient table",
         [] { Stato.TBSFreddo = 1000; Stato.TBUFreddo = 1000; Stato.TempIngAcquaFreddo = 100; }, calcolaFreddoPortata, 1e12, true},
        {"cooling beyond the step bound",
         [] { Stato.TBSFreddo = 1000; Stato.TBUFreddo = 1000; Stato.TempIngAcquaFreddo = -10; }, calcolaFreddoPortata, 1e12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        condizioniProva();
        c.setup();
        auto m = modelloProva(QStringLiteral("FC 20"));
        riempiVecchi(*m, 3);
        // Each failing search must return within 200 ms, so a search that walks a long way before
        // giving up fails the check.
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(c.solve(*m, 3, c.target));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
        if (c.cooling) {
            EXPECT_TRUE(m->NonCalcolatoFreddo[3]);
            expectFreddoZero(*m, 3);
        } else {
            EXPECT_TRUE(m->NonCalcolatoCaldo[3]);
            expectCaldoZero(*m, 3);
        }
        // The other speeds keep what they held: no copy from a failed speed.
        EXPECT_EQ(c.cooling ? m->PortataFreddo[1] : m->PortataCaldo[1], 0.0);
        // The air side was evaluated.
        EXPECT_EQ(m->PortataAriaEff[3], 500);
    }
}

TEST_F(Calcoli, ARatedSpeedClearsItsFlag)
{
    // 1e12 is beyond any flow the coil reaches, so the search fails and flags the speed. A
    // reachable 300 then clears the flag, and a direct heating rating clears the flag left by a
    // failed heating search.
    EXPECT_FALSE(calcolaFreddoPortata(*model, 3, 1e12));
    EXPECT_TRUE(model->NonCalcolatoFreddo[3]);
    EXPECT_TRUE(calcolaFreddoPortata(*model, 3, 300));
    EXPECT_FALSE(model->NonCalcolatoFreddo[3]);
    EXPECT_FALSE(calcolaCaldoPortata(*model, 3, 1e12));
    calcolaCaldoTemperature(*model, 3);
    EXPECT_FALSE(model->NonCalcolatoCaldo[3]);
}

// A curve whose first two points share a pressure starts with a step:
// below it the flow is the first point's, whatever the second (the cap
// makes it so of any first segment that falls), and the speed is rated.
TEST_F(Calcoli, AFirstPairOfPointsAtOnePressureRatesAtTheFirstPointsFlow)
{
    // A second flow below, equal to and above the first. 0 and 4 Pa lie below the shared 5 Pa.
    for (int qa2 : {460, 500, 560}) {
        SCOPED_TRACE(qa2);
        condizioniProva();
        auto m = modelloProva(QStringLiteral("FC 20"));
        m->PSA[3][2] = m->PSA[3][1];
        m->QA[3][2] = qa2;
        for (double x : {0.0, 4.0}) {
            EXPECT_TRUE(calcolaPortataAria(*m, 3, x));
            EXPECT_EQ(m->PortataAriaEff[3], 500.0) << x;
        }
        // At the shared pressure the first point is met exactly.
        EXPECT_TRUE(calcolaPortataAria(*m, 3, 5));
        EXPECT_EQ(m->PortataAriaEff[3], 500.0);
        // At 0 Pa the direct rating falls in the step below the shared pressure. The test asks for
        // a rated speed with a positive capacity and a finite pressure drop.
        Stato.PressioneDisponibile[3] = 0;
        calcolaFreddoTemperature(*m, 3);
        EXPECT_FALSE(m->NonCalcolatoFreddo[3]);
        EXPECT_GT(m->ResaTotW[3], 0);
        EXPECT_TRUE(std::isfinite(m->PerditaFreddo[3]));
    }
}

TEST_F(Calcoli, DivisionErrors)
{
    struct Case {
        const char* name;
        void (*setup)(fancoil&);
        void (*run)(fancoil&);
        const char* message;
    } cases[] = {
        {"zero nominal air flow", [](fancoil& m) { m.PortAria[3] = 0; }, [](fancoil& m) { calcolaFreddoTemperature(m, 3); },
         "Floating point division by zero"},
        {"zero air flow over zero nominal", [](fancoil& m) { m.PortAria[3] = 0; for (int j = 1; j <= 8; ++j) m.QA[3][j] = 0; },
         [](fancoil& m) { calcolaCaldoTemperature(m, 3); }, "Invalid floating point operation"},
        {"zero cooling coil coefficient", [](fancoil& m) { m.PDCNomRaffr = 0; },
         [](fancoil& m) { calcolaFreddoTemperature(m, 3); }, "Floating point division by zero"},
        {"zero heating coil coefficient", [](fancoil& m) { m.PDCNomRisc = 0; },
         [](fancoil& m) { calcolaCaldoPortata(m, 3, 200); }, "Floating point division by zero"},
        {"zero coil coefficient in a pressure-drop search", [](fancoil& m) { m.PDCNomRaffr = 0; },
         [](fancoil& m) { calcolaFreddoPDC(m, 3, 10); }, "Floating point division by zero"},
        {"zero cooling temperature difference", [](fancoil&) { Stato.TempUscAcquaFreddo = Stato.TempIngAcquaFreddo; },
         [](fancoil& m) { calcolaFreddoTemperature(m, 3); }, "Floating point division by zero"},
        {"zero heating temperature difference", [](fancoil&) { Stato.TempUscAcquaCaldo = Stato.TempIngAcquaCaldo; },
         [](fancoil& m) { calcolaCaldoTemperature(m, 3); }, "Floating point division by zero"},
    };
    // Each case zeroes one divisor in a new model and expects an EMathError with the given
    // message. Afterwards no result on any speed may be infinite or NaN.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        condizioniProva();
        auto m = modelloProva(QStringLiteral("FC 20"));
        c.setup(*m);
        try {
            c.run(*m);
            // Reached only when the run returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const EMathError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        for (const PerSpeed* f : {&m->PortataFreddo, &m->PerditaFreddo, &m->ResaTotW, &m->PortataCaldo, &m->PerditaCaldo,
                                  &m->ResaCaldoW, &m->FattoreSens, &m->PortataAriaEff})
            for (int s = 1; s <= 3; ++s)
                EXPECT_TRUE(std::isfinite((*f)[s]));
    }
}

} // namespace

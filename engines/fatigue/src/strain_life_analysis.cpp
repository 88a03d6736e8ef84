/*
 * Estimates fatigue life from local strains at a notch. RunStrainLife reads the parameters, lets
 * TakeInputByMode settle the input, and checks the constants the chosen damage model needs. It
 * then sets up the notch response, whose extreme strains and stresses feed the damage model. Mode
 * 1 sums damage over a history or a rainflow matrix and writes a result file, while mode 2 takes
 * the life of one constant cycle and writes none. The response, the pass and the histograms are
 * kept as members because the report and the result writers read them after the calculation.
 */
#include "analyses.h"
#include "number_format.h"
#include "result_writers.h"

#include <cmath>
#include <filesystem>

namespace fatigue {

using namespace kelo;

bool cls_strainlife::ReadStrainLifeParameters(KeloHandle object) {
    if (!ReadParameters(object))
        return false;
    outputLoops = GetBoolValue(analysis, "OUTPUTLOOPS");
    // Kept as an index to choose the calculation; the report and the keywords fetch the same
    // entries again as text.
    meanMode = GetLimitIndex(analysis, "MeanMode");
    material.fatigueLimitMode = GetLimitIndex(analysis, "FatLimitMode");
    notchRule = GetLimitIndex(analysis, "NOTCH");
    material.name = GetStringValue(analysis, "MaterialName");
    notchFile = GetStringValue(analysis, "NotchFile");
    material.E = GetDoubleValue(analysis, "E");
    G = GetDoubleValue(analysis, "G");
    NU = GetDoubleValue(analysis, "NU");
    SU = GetDoubleValue(analysis, "SU");
    SY = GetDoubleValue(analysis, "SY");
    material.SFP = GetDoubleValue(analysis, "SFP");
    material.B = GetDoubleValue(analysis, "B");
    material.EFP = GetDoubleValue(analysis, "EFP");
    material.C = GetDoubleValue(analysis, "C");
    TFP = GetDoubleValue(analysis, "TFP");
    B0 = GetDoubleValue(analysis, "B0");
    GFP = GetDoubleValue(analysis, "GFP");
    C0 = GetDoubleValue(analysis, "C0");
    material.KP = GetDoubleValue(analysis, "KP");
    material.NP = GetDoubleValue(analysis, "NP");
    return true;
}

bool cls_strainlife::RunStrainLife(KeloHandle object) {
    root = GetObjectValue(object, "KELO");
    ProgressStart(" ");
    if (!ReadStrainLifeParameters(object))
        return false;
    int32_t result = 0;
    // Called by TakeInputByMode for runs that only draw a curve: mode 3 gives the strain-life
    // curve, otherwise the stress-strain curve is drawn. Both start a new file, as append is
    // false.
    auto writeCurve = [&] {
        return analysisMode == 3 ? WriteStrainLifeCurve(*this, material, FLC, true, false)
                                 : WriteStressStrainCurve(*this, material, false);
    };
    // False means that the run ends here, with its outcome in result.
    if (!TakeInputByMode(writeCurve, result, 4))
        return result != 0;

    ClearUndefinedList();
    NoteIfUndefined("E", material.E);
    NoteIfUndefined("KP", material.KP);
    NoteIfUndefined("NP", material.NP);
    // E, KP and NP are needed by every model. Models 1 to 3 add the axial strain-life constants, 4
    // and 5 the shear ones, and both groups need FLC. An unknown model is turned away before the
    // list is shown.
    if (meanMode >= 1 && meanMode <= 3) {
        NoteIfUndefined("SFP", material.SFP);
        NoteIfUndefined("B", material.B);
        NoteIfUndefined("EFP", material.EFP);
        NoteIfUndefined("C", material.C);
        NoteIfUndefined("FLC", FLC);
    } else if (meanMode == 4 || meanMode == 5) {
        NoteIfUndefined("G", G);
        NoteIfUndefined("TFP", TFP);
        NoteIfUndefined("B0", B0);
        NoteIfUndefined("GFP", GFP);
        NoteIfUndefined("C0", C0);
        NoteIfUndefined("FLC", FLC);
    } else {
        ShowMessage("MeanMode is not one of the damage models", "ERROR");
        return false;
    }
    if (!ShowUndefinedList())
        return false;

    response = std::make_unique<cls_ssresponse>();
    response->rule = notchRule;
    response->notchFile = notchFile;
    response->KP = material.KP;
    response->NP = material.NP;
    response->E = material.E;
    // A missing notch factor counts as 1 in the calculation, while the report and the keywords are
    // given KF itself.
    response->KF = IsUndefined(KF) ? 1.0 : KF;
    // The cyclic curve is taken uniaxially whatever the material's NU.
    response->nu = 0.33;
    // Has to be set before the curve is needed; the size of curveNominal is tested further down.
    response->notchCurveReader = [](const std::string& name, std::vector<float>& x,
                                    std::vector<float>& y) {
        // The user's notch curves first, then those the installation ships.
        std::string user = AppDataDirText() + "/fatigue/" + name + ".nch";
        std::string shipped = KeloInstallDirText() + "/UtilityFiles/" + name + ".nch";
        return ReadPointTable(std::filesystem::exists(user) ? user : shipped, x, y);
    };
    response->MultiaxialProperties();
    response->Initialize(inputMinimum, inputMaximum);
    // Only the Experimental rule depends on a curve from a file, and fewer than two points do not
    // make a curve.
    if (notchRule == cls_stressstrain::Experimental && response->curveNominal.size() < 2) {
        ShowMessage("Notch curve \"" + notchFile + "\" could not be read", "ERROR");
        return false;
    }
    // Half the strain range: 0.004 and -0.002 give an amplitude of 0.003. Together with the
    // extreme stresses it describes the largest cycle, which sets up the damage model and is the
    // whole loading in mode 2.
    float a = (response->notchStrainMaximum - response->notchStrainMinimum) * 0.5f;
    float smin = response->notchStressMinimum, smax = response->notchStressMaximum;

    damageModel = std::make_unique<cls_damage>();
    cls_damage& model = *damageModel;
    model.model = static_cast<int16_t>(meanMode);
    model.KP = material.KP;
    model.NP = material.NP;
    model.E = material.E;
    model.SFP = material.SFP;
    model.B = material.B;
    model.EFP = material.EFP;
    model.C = material.C;
    model.G = G;
    model.TFP = TFP;
    model.B0 = B0;
    model.GFP = GFP;
    model.C0 = C0;
    model.NU = NU;
    model.Nfl = FLC;
    model.fatigueLimitMode = material.fatigueLimitMode;
    model.b2 = material.secondSlope;
    model.MultiaxialProperties();

    int32_t rc = model.Initialize(a, smin, smax);
    // A nonzero code is treated as a finished run and not as an error. The code takes the place of
    // the life in the report, no result file is written, and the caller gets true.
    if (rc != 0) {
        blocks = static_cast<float>(rc);
        BuildStrainLifeReport();
        PublishResults();
        return true;
    }
    if (analysisMode == 1) {
        response->CreateStressStrainArrays(reader.rangeBins);
        pass = std::make_unique<StrainLifePass>(*response, model, cycleHistogram, damageHistogram);
        pass->recordLoops = outputLoops;
        // The damage total that counts as failure, 1 unless the user gave another.
        double damageSum = IsUndefined(DamageSum) ? 1.0 : DamageSum;
        matrixInput = reader.kind == "RF";
        // A history must have its loops counted before their damage can be summed, and either step
        // may be long, so both get the progress object. A matrix already holds counted cycles and
        // goes straight to the sum.
        if (!matrixInput) {
            pass->CountLoops(reader, progress);
            if (progress.Cancelled())
                return false;
            blocks = pass->SumLoopDamage(damageSum, progress);
        } else {
            // A matrix yields two lives. The report shows both, but BlocksToFailure and the
            // keywords carry only the first.
            auto both = pass->SumMatrixDamage(reader, damageSum);
            blocks = both.peak;
            secondBlocks = both.valley;
        }
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        // WriteStrainLifeResults leaves out histograms whose flag is not set, so this must precede
        // the call.
        cycleHistogramValid = damageHistogramValid = true;
        // Results are published only once the file has been written; a failure there ends the run
        // without them.
        if (!BuildStrainLifeReport() || !WriteStrainLifeResults(outputFile))
            return false;
        PublishResults();
        SetTextValue(analysis, "MaterialString", -1, reports.material);
        return true;
    }
    if (analysisMode == 2) {
        float life = model.CyclesToFailure(a, smin, smax);
        blocks = life;
        SetDoubleValue(analysis, "BlocksToFailure", -1, life);
        BuildStrainLifeReport();
        PublishResults();
        return true;
    }
    return false;
}

// Fills the shared report from the members, so the lives and the response must be settled before
// the call. The property table follows the damage model: models 4 and 5 list the shear constants
// and leave out the fatigue limit cycles, the others list the axial constants.
bool cls_strainlife::BuildStrainLifeReport() {
    auto row = [](const char* label, int decimals, double value) {
        reports.AddTableRow(label, FormatNumber(10, decimals, value));
    };
    StartTable("MATERIAL PROPERTIES");
    reports.AddTableRow("Material Name", material.name);
    if (meanMode == 4 || meanMode == 5) {
        row("Elastic Modulus", 0, material.E);
        row("Shear Modulus", 0, G);
        row("Poisson Ratio", 3, NU);
        row("Ultimate Strength", 0, SU);
        row("Yield Strength", 0, SY);
        row("Fatigue Strength Coeff, Tf", 0, TFP);
        row("Fatigue Strength Exp, b0", 3, B0);
        row("Fatigue Ductility Coeff, Gf", 3, GFP);
        row("Fatigue Ductility Coeff, c0", 3, C0);
        row("Cyclic Strength Coeff, K' ", 0, material.KP);
        row("Cyclic Strength Exp, n' ", 3, material.NP);
    } else {
        row("Elastic Modulus", 0, material.E);
        row("Poisson Ratio", 3, NU);
        row("Ultimate Strength", 0, SU);
        row("Yield Strength", 0, SY);
        row("Fatigue Strength Coeff, Sf", 2, material.SFP);
        row("Fatigue Strength Exp, b", 3, material.B);
        row("Fatigue Ductility Coeff, Ef", 3, material.EFP);
        row("Fatigue Ductility Coeff, c", 3, material.C);
        row("Cyclic Strength Coeff, K' ", 0, material.KP);
        row("Cyclic Strength Exp, n' ", 3, material.NP);
        row("Fatigue Limit Cycles", 0, FLC);
    }
    reports.AddTableLine("");
    StartResultsTable("STRAIN LIFE ESTIMATE");
    // The two lives of a matrix are told apart by "(c)" for blocks and "(n)" for secondBlocks; a
    // history has one life and no mark.
    if (matrixInput) {
        WriteLifeLines("(c)", blocks);
        WriteLifeLines("(n)", secondBlocks);
    } else {
        WriteLifeLines("", blocks);
    }
    WriteInputInformation(*this);
    reports.AddTableLine("STRAIN LIFE PARAMETERS");
    reports.AddTableLine("Damage Model   \t" + GetStringValue(analysis, "MeanMode"));
    reports.AddTableLine("Notch Model       \t" + GetStringValue(analysis, "NOTCH"));
    // Notch details make sense only for rules 1 to 4 and once a response exists. For other rules
    // the section is left out, scale and notch factor included.
    if (notchRule >= 1 && notchRule <= 4 && response) {
        reports.AddTableRow("Scale Factor", EnteredText(SCALE));
        row("Notch Factor", 2, KF);
        reports.AddTableLine("");
        reports.AddTableLine("STRESSES AND STRAINS");
        reports.AddTableRow("Max. Nominal Strain", MicrostrainText(response->nominalStrainMaximum));
        reports.AddTableRow("Min. Nominal. Strain",
                            MicrostrainText(response->nominalStrainMinimum));
        row("Max. Nominal. Stress", 3, response->nominalStressAtMaximum);
        row("Min. Nominal. Stress", 3, response->nominalStressAtMinimum);
        reports.AddTableRow("Max. Notch. Strain", MicrostrainText(response->notchStrainMaximum));
        reports.AddTableRow("Min. Notch. Strain", MicrostrainText(response->notchStrainMinimum));
        row("Max. Notch. Stress", 3, response->notchStressMaximum);
        row("Min. Notch. Stress", 3, response->notchStressMinimum);
    }
    EndResultsTable();
    return true;
}

// Unlike the report, this writes the axial and the shear constants together, whichever model was
// used. The lives must be known by now, since the last two keywords are made from blocks.
void cls_strainlife::SetStrainLifeKeywords(KeloHandle channel) {
    auto number = [&](const char* key, int decimals, double value) {
        SetChannelKeyword(channel, key, FormatNumber(10, decimals, value));
    };
    SetInputKeywords(channel, "StrainLife");
    SetChannelKeyword(channel, "LE_MATDESC", material.name);
    number("LE_E", 0, material.E);
    number("LE_SU", 1, SU);
    number("LE_SY", 1, SY);
    number("LE_SFP", 1, material.SFP);
    number("LE_B", 3, material.B);
    number("LE_B2", 3, material.secondSlope);
    number("LE_EFP", 3, material.EFP);
    number("LE_C", 3, material.C);
    number("LE_TFP", 1, TFP);
    number("LE_B0", 3, B0);
    number("LE_GFP", 3, GFP);
    number("LE_C0", 3, C0);
    number("LE_G", 0, G);
    number("LE_NU", 3, NU);
    // Both strain ratios are the negative of Poisson's ratio, so an NU of 0.3 is written as -0.3.
    number("LE_Re_NOM", 3, -NU);
    number("LE_Re_NCH", 3, -NU);
    // Taken from the response when there is one, so it can differ from the K' in the report, which
    // is the material's own.
    number("LE_KP", 1, response ? response->Knotch : material.KP);
    number("LE_NP", 3, material.NP);
    number("LE_FLC", 0, FLC);
    number("LE_FLS", 1, 0.0);
    SetChannelKeyword(channel, "LE_STRESSUNITS", "");
    number("LE_SCALE", 3, SCALE);
    number("LE_HYSTERESIS", 3, 0.0);
    SetChannelKeyword(channel, "LE_MEANMODE", GetStringValue(analysis, "MeanMode"));
    SetChannelKeyword(channel, "LE_NOTCH", GetStringValue(analysis, "NOTCH"));
    if (notchRule >= 1 && notchRule <= 4 && response) {
        number("LE_KF", 3, KF);
        SetChannelKeyword(channel, "LE_MAX_NOMINAL_STRAIN",
                          MicrostrainText(response->nominalStrainMaximum));
        SetChannelKeyword(channel, "LE_MIN_NOMINAL_STRAIN",
                          MicrostrainText(response->nominalStrainMinimum));
        SetChannelKeyword(channel, "LE_MAX_NOTCH_STRAIN",
                          MicrostrainText(response->notchStrainMaximum));
        SetChannelKeyword(channel, "LE_MIN_NOTCH_STRAIN",
                          MicrostrainText(response->notchStrainMinimum));
        number("LE_MAX_NOTCH_STRESS", 1, response->notchStressMaximum);
        number("LE_MIN_NOTCH_STRESS", 1, response->notchStressMinimum);
    }
    SetChannelKeyword(channel, "LE_BLOCKS_TO_FAILURE", LifeText(blocks));
    SetChannelKeyword(channel, "LE_HOURS_TO_FAILURE", HoursText(blocks));
}

// Writes one burst per entry of the counted loops, so response and pass must both exist; the
// caller tests pass.
bool cls_strainlife::WriteLoops() {
    // The larger magnitude sets both ends of an axis, which keeps zero in the middle. Strains from
    // -0.006 to 0.004 hand 0.006 to NiceAxisTop, and its top is used with both signs.
    double strainTop = NiceAxisTop(std::max(std::fabs(response->notchStrainMaximum),
                                            std::fabs(response->notchStrainMinimum)))
                           .top;
    double stressTop = NiceAxisTop(std::max(std::fabs(response->notchStressMaximum),
                                            std::fabs(response->notchStressMinimum)))
                           .top;
    KeloHandle channel = CreateCurveChannel(*this, "", "Strain", "", "Stress", "loops");
    if (!channel)
        return false;
    SetChannelKeyword(channel, "PreferredPlot",
                      PlotXYPrefix() + ", YLower1=" + FormatNumber(10, 4, -strainTop) +
                          ", YUpper1=" + FormatNumber(10, 4, strainTop) +
                          ", YLower2=" + FormatNumber(10, 4, -stressTop) + ", YUpper2=" +
                          FormatNumber(10, 4, stressTop) + ", Title=Hysteresis Loops");
    api.ChannelWriteHeader(channel, outputFile.c_str(), "APPEND");
    const auto& entries = pass->loops.Entries();
    // Points written so far, which is where the next burst starts. Loops of 100 and 80 points
    // start at 0 and 100, and a third would start at 180. Each loop is flushed before the next
    // burst is declared.
    double added = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
        auto points = MakeLoop(entries[k], *response);
        api.ChannelAddBurst(channel, added, static_cast<int32_t>(points.size()), 0);
        if (k == 0)
            ProgressText("hysteresis loops");
        ProgressUpdate(double(k + 1), double(entries.size()));
        for (const CurvePoint& p : points)
            AddCurvePoint(channel, p.x, p.y);
        // Points are refused too when the header was: both end the run here.
        if (!FlushCurvePoints(channel))
            return false;
        added += points.size();
    }
    return true;
}

// Writes the text channel first and then the optional parts in a fixed order. Once ok is false the
// remaining parts are skipped, but the channels are still deleted at the end.
bool cls_strainlife::WriteStrainLifeResults(const std::string& output) {
    KeloHandle channel = 0;
    if (!OpenResultChannel(output, channel))
        return false;
    // Set before the header is written, so that the channel already has its keywords when it goes
    // to the file.
    SetStrainLifeKeywords(channel);
    WriteFirstHeader(*this, channel);
    bool ok = true;
    if (outputCycleHist && cycleHistogramValid)
        WriteCycleHistogram(*this, output);
    if (ok && outputDamageHist && damageHistogramValid) {
        if (!matrixInput) {
            // For a history the damage is plotted over mean stress, so the axis values are
            // replaced for this one write and put back afterwards. Element 0 is not touched, as
            // bins count from 1. With an amplitude of 200, a minimum of -150 and 4 columns the
            // step is 100 and the values are -50, 50, 150 and 250.
            std::vector<float> kept = damageHistogram.meanValues;
            const int32_t M = damageHistogram.Cols();
            for (int32_t j = 1; j <= M; ++j)
                damageHistogram.meanValues[j] =
                    j * (2 * response->notchStressAmplitude / M) + response->notchStressMinimum;
            WriteDamageHistogram(*this, output, "", "mean stress");
            damageHistogram.meanValues = kept;
        } else {
            // A matrix keeps its own mean values and units.
            ok = WriteDamageHistogram(*this, output, reader.axisUnits, "mean");
        }
    }
    if (ok && outputLoops && pass && pass->loopsPresent)
        ok = WriteLoops();
    // Both curves are appended, the second only if the first succeeded. The writers test the
    // constants again, which matters for models 4 and 5: SFP, B, EFP and C were not looked at
    // earlier, and a missing one makes the run fail here.
    if (ok && outputMaterials)
        ok = WriteStrainLifeCurve(*this, material, FLC, true, true) &&
             WriteStressStrainCurve(*this, material, true);
    if (ok && outputExceedance && cycleHistogramValid)
        ok = WriteExceedance(*this);
    FreeOutputChannels();
    return ok;
}

} // namespace fatigue

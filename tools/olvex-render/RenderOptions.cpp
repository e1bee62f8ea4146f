/*
 * Reads the renderer's command line into Options and supplies the help text. parseArguments walks
 * the arguments once, left to right. Each option checks its value's syntax and stores it, and the
 * first bad argument ends parsing with a one-line error in ParseResult. The parameter options are
 * made from the continuous rows of ParameterTable, so the flags follow the plug-in's parameter
 * list. Their ranges are left to setParameter, which checks them against the processor's own
 * parameters. Paths are fixed against the working directory at parse time.
 */
#include "RenderOptions.h"

#include "engine/BusLayouts.h"
#include "engine/ParameterIds.h"
#include "engine/ParameterTable.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace OlvexRender
{
// Both tables are built once, on first call. Each option holds a c_str pointer into flags, which
// is never changed after it is built, so those pointers stay valid for the whole run.
const std::vector<ParameterOption>& parameterOptions()
{
    // One option per continuous parameter, named after it: "--" and the name in lower case.
    static const std::vector<std::string> flags = []
    {
        std::vector<std::string> made;
        for (const auto& row : ParameterTable::rows)
            if (row.kind == ParameterTable::Kind::continuous)
                made.push_back ("--" + juce::String (row.name).toLowerCase().toStdString());
        return made;
    }();

    static const std::vector<ParameterOption> options = []
    {
        std::vector<ParameterOption> made;
        for (const auto& row : ParameterTable::rows)
            if (row.kind == ParameterTable::Kind::continuous)
                made.push_back ({ flags[made.size()].c_str(), row.id, row.unit });
        return made;
    }();
    return options;
}

namespace
{
    // Strict: plain decimal notation only ("-1.5", "3", ".5"), so "3dB", "loud", "0x3", "1e1" or
    // "inf" are refused rather than read as something the user did not write.
    bool parseNumber (const juce::String& text, double& result)
    {
        // Surrounding spaces are allowed; everything between them must be plain decimal.
        const auto s = text.trim().toStdString();
        // At most one leading sign is skipped, so "--1" fails at its second character.
        size_t i = (! s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
        size_t digits = 0;
        bool point = false;
        for (; i < s.size(); ++i)
        {
            // Only digits and a single point pass; a second point, as in "1.2.3", or any other
            // character refuses the whole text.
            if (s[i] >= '0' && s[i] <= '9')
                ++digits;
            else if (s[i] == '.' && ! point)
                point = true;
            else
                return false;
        }
        // A lone "." or "-" has no digits and is refused. The cap of 30 digits bounds the size of
        // the number strtod has to read.
        if (digits == 0 || digits > 30)
            return false;

        // strtod reads the whole string, which the loop above has already checked character by
        // character.
        result = std::strtod (s.c_str(), nullptr);
        return std::isfinite (result);
    }

    bool parseInteger (const juce::String& text, int lo, int hi, int& result)
    {
        const auto s = text.trim();
        // Digits only, with no sign, and at most 9 characters, so getIntValue cannot overflow an
        // int (999999999 < 2^31).
        if (s.isEmpty() || s.length() > 9 || ! s.containsOnly ("0123456789"))
            return false;
        const int v = s.getIntValue();
        if (v < lo || v > hi)
            return false;
        result = v;
        return true;
    }

    /** A value as a message shows it: quoted when it is empty or has spaces. */
    juce::String shown (const juce::String& value)
    {
        // An empty value shows as "" rather than vanishing from the message.
        return value.isEmpty() || value.containsAnyOf (" \t") ? value.quoted() : value;
    }

    juce::File fileFromArgument (const juce::String& arg)
    {
        // getChildFile keeps an absolute argument as it is and resolves a relative one against the
        // working directory as it is at parse time.
        return juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }

    const ParameterOption* findParameterOption (const juce::String& flag)
    {
        // The match is exact and case-sensitive: "--Gain" is an unknown option.
        for (const auto& p : parameterOptions())
            if (flag == p.flag)
                return &p;
        return nullptr;
    }
}   // namespace

ParseResult parseArguments (const juce::StringArray& args)
{
    ParseResult r;
    auto& o = r.options;
    // Set by "--"; every argument after it is an input, even one that starts with a minus sign.
    bool optionsEnded = false;
    bool outputGiven = false, outDirGiven = false;

    for (int i = 0; i < args.size(); ++i)
    {
        juce::String arg = args[i];

        // A plain word, anything after "--", or a lone "-" is an input; "-" names a file called
        // "-" in the working directory.
        if (optionsEnded || ! arg.startsWith ("-") || arg == "-")
        {
            // An empty argument would resolve to the working directory itself, so it is refused.
            if (arg.isEmpty())
            {
                r.error = "an empty argument where an input file name was expected";
                return r;
            }
            o.inputs.push_back (fileFromArgument (arg));
            // inputArguments runs in step with inputs, index for index, so messages can show each
            // input as it was typed.
            o.inputArguments.add (arg);
            continue;
        }

        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        // "--name=value" is read as "--name value".
        juce::String inlineValue;
        bool hasInlineValue = false;
        // Only long options split at the first "=": "--preset=a=b" gives the value "a=b", while
        // "-o=x" stays whole and ends up as an unknown option.
        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            inlineValue = arg.fromFirstOccurrenceOf ("=", false, false);
            arg = arg.upToFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        // Every option but the switches takes the next argument as its value, even when it starts
        // with a minus sign ("--ceiling -1").
        auto takeValue = [&] (juce::String& value) -> bool
        {
            if (hasInlineValue)
            {
                value = inlineValue;
                return true;
            }
            if (i + 1 >= args.size())
            {
                r.error = arg + " needs a value";
                return false;
            }
            // Pre-incrementing i consumes the value, so the loop does not read it again as an
            // argument.
            value = args[++i];
            return true;
        };

        // Returns true on a match even with an inline value; it then sets an error, which the
        // check after the option chain reports.
        auto isSwitch = [&] (const char* name)
        {
            if (arg != name)
                return false;
            if (hasInlineValue)
                r.error = arg + " takes no value";
            return true;
        };

        juce::String value;

        if (arg == "-h" || isSwitch ("--help"))
        {
            o.help = true;
        }
        else if (isSwitch ("--bypass"))
        {
            o.bypass = true;
        }
        else if (isSwitch ("--keep-latency"))
        {
            o.keepLatency = true;
        }
        else if (isSwitch ("--json"))
        {
            o.json = true;
        }
        else if (arg == "--reference")
        {
            if (! takeValue (value))
                return r;
            // The values are case-sensitive: "LIVE" is refused.
            if (value != "5.1" && value != "live")
            {
                r.error = "--reference " + shown (value) + ": must be 5.1 or live";
                return r;
            }
            o.reference51 = value == "5.1";
        }
        else if (auto* param = findParameterOption (arg))
        {
            // Parameter flags are looked up before -o and the other options, so a parameter named
            // after one of them would take its place.
            if (! takeValue (value))
                return r;
            double v = 0.0;
            if (! parseNumber (value, v))
            {
                r.error = arg + " " + shown (value) + ": not a number (write it in decimals, e.g. -1.5)";
                return r;
            }
            // The value is kept unchecked against any range; settings stay in command-line order
            // so the later of two wins when they are applied.
            o.parameters.push_back ({ param, (float) v });
        }
        else if (arg == "-o" || arg == "--output")
        {
            if (! takeValue (value))
                return r;
            if (value.isEmpty())
            {
                r.error = arg + " needs a file name";
                return r;
            }
            // A repeated -o replaces the earlier one.
            o.output = fileFromArgument (value);
            outputGiven = true;
        }
        else if (arg == "--out-dir")
        {
            if (! takeValue (value))
                return r;
            if (value.isEmpty())
            {
                r.error = "--out-dir needs a directory";
                return r;
            }
            o.outDir = fileFromArgument (value);
            outDirGiven = true;
        }
        else if (arg == "--layout")
        {
            if (! takeValue (value))
                return r;
            // A layout name that fromName returns as disabled is unknown; the message lists every
            // name in BusLayouts::all().
            if (BusLayouts::fromName (value).isDisabled())
            {
                juce::StringArray names;
                for (const auto& l : BusLayouts::all())
                    names.add (l.name);
                r.error = "--layout " + shown (value) + ": unknown layout (one of " + names.joinIntoString (", ") + ")";
                return r;
            }
            // The check runs on the value as typed; the name is stored in lower case.
            o.layoutName = value.toLowerCase();
        }
        else if (arg == "--block")
        {
            if (! takeValue (value))
                return r;
            // 1 << 16 is 65536, the largest block accepted.
            if (! parseInteger (value, 1, 1 << 16, o.blockSize))
            {
                r.error = "--block " + shown (value) + ": needs a whole number from 1 to 65536";
                return r;
            }
        }
        else if (arg == "--bits")
        {
            if (! takeValue (value))
                return r;
            if (value == "16")
                o.bits = 16;
            else if (value == "24")
                o.bits = 24;
            else if (value == "32f")
                o.bits = 32;
            else
            {
                r.error = "--bits " + shown (value) + ": one of 16, 24, 32f";
                return r;
            }
        }
        else if (arg == "--dither")
        {
            if (! takeValue (value))
                return r;
            if (value != "tpdf" && value != "none")
            {
                r.error = "--dither " + shown (value) + ": one of tpdf, none";
                return r;
            }
            o.dither = value == "tpdf";
        }
        else if (arg == "-j" || arg == "--jobs" || (arg.startsWith ("-j") && ! arg.startsWith ("--")))
        {
            if (arg.startsWith ("-j") && arg.length() > 2)
                value = arg.substring (2);   // "-j4"
            else if (! takeValue (value))
                return r;
            if (! parseInteger (value, 1, 256, o.jobs))
            {
                r.error = "-j " + shown (value) + ": needs a whole number from 1 to 256";
                return r;
            }
        }
        else if (arg == "--preset" || arg == "--save-preset")
        {
            if (! takeValue (value))
                return r;
            if (value.isEmpty())
            {
                r.error = arg + " needs a file name";
                return r;
            }
            (arg == "--preset" ? o.preset : o.savePreset) = fileFromArgument (value);
            // Only --preset keeps its text, since only --preset can also be a library name.
            if (arg == "--preset")
                o.presetArgument = value;
        }
        else if (arg == "--list-presets")
        {
            o.listPresets = true;
        }
        else
        {
            r.error = "unknown option " + arg;
            return r;
        }

        // This catches the "takes no value" error, which isSwitch sets without stopping the option
        // chain.
        if (r.error.isNotEmpty())
            return r;
    }

    // These are checked after all the arguments, so the order in which -o, --out-dir and the
    // inputs appear does not matter. -o with no input is allowed, for the demo.
    if (outputGiven && outDirGiven)
        r.error = "-o and --out-dir cannot be combined";
    else if (outputGiven && o.inputs.size() > 1)
        r.error = "-o names the output of a single input; use --out-dir for several";

    return r;
}

juce::String usageText()
{
    // The ranges and defaults in this text are literal; nothing here reads them from the
    // processor, whose own ranges are the ones setParameter enforces.
    return "Usage: olvex-render [options] INPUT...\n"
           "\n"
           "Runs WAV, RF64, AIFF or FLAC files through the T73 Olvex processor, the same one the plug-in\n"
           "hosts load. Each INPUT is written to NAME.olvex.EXT next to it (or in --out-dir), in\n"
           "the input's format, bit depth and channel order. Without an INPUT a built-in demo\n"
           "programme (30 s, stereo, 48 kHz) is written to olvex-demo.wav (in the current\n"
           "directory, --out-dir, or beside -o FILE) and rendered to olvex-demo.olvex.wav or FILE.\n"
           "\n"
           "Output:\n"
           "  -o FILE              output file of a single input (its extension picks the format)\n"
           "  --out-dir DIR        put the outputs in DIR (created if missing)\n"
           "  --bits 16|24|32f     output sample format (default: as the input)\n"
           "  --dither tpdf|none   TPDF dither where integer (16 or 24-bit) output is written\n"
           "                       (default tpdf; digital silence, and a --bypass render of a\n"
           "                       file already at the output's depth, are written without it)\n"
           "  --keep-latency       keep the plug-in's 3-sample delay (default: compensated, so\n"
           "                       the output lines up with the input)\n"
           "\n"
           "Settings (plain decimal values as the plug-in shows them, snapped to its nearest\n"
           "0.1 step before the range is checked):\n"
           "  --gain DB            -12 to 12        (default 0)\n"
           "  --composure N        0 to 100         (default 50)\n"
           "  --grip N             0 to 100         (default 50)\n"
           "  --energy N           0 to 100         (default 50)\n"
           "  --foresight N        0 to 100         (default 50)\n"
           "  --ceiling DB         -24 to 0         (default -1)\n"
           "  --trim DB            -12 to 6         (default 0)\n"
           "  --bypass             pass the audio through unprocessed\n"
           "  --preset FILE|NAME   start from a preset: a state chunk file (e.g. .T73Preset), or\n"
           "                       a preset of the library by name (Mastering/Loud); settings\n"
           "                       given on the command line override it\n"
           "  --list-presets       print the preset library as a tree (* marks a favourite)\n"
           "  --save-preset FILE   write the settings used to FILE (with no INPUT, only that)\n"
           "\n"
           "Processing:\n"
           "  --layout NAME        channel layout where the channel count allows several:\n"
           "                       mono, stereo, lcr, quad, 5.1, 7.1, 5.1.2, 5.1.4, 7.1.2, 7.1.4, 9.1.6\n"
           "                       (default: from the WAV channel mask, else by channel count)\n"
           "  --block N            block size in samples (default 512)\n"
           "  -j N                 files rendered in parallel (default: one per CPU)\n"
           "\n"
           "Report:\n"
           "  --json               print the loudness report as JSON on stdout (one object per\n"
           "                       file; the other lines go to stderr)\n"
           "  --reference 5.1|live measure immersive layouts on their 5.1 fold-down (default live)\n"
           "  -h, --help           show this text\n"
           "\n"
           "File channels are matched to the plug-in's speakers by the WAV channel mask when the\n"
           "file has one, otherwise they are taken in the standard WAV speaker order of the layout.\n"
           "Inputs are checked before they are read: sample rates 8000 to 768000 Hz, the channel\n"
           "counts of the layouts above, integer or float samples read exactly, and no header\n"
           "claiming more audio than the file holds. Outputs are written to a temporary file beside\n"
           "them that replaces the target only when complete; an input, a directory, a FIFO or a\n"
           "device is never written.\n"
           "Exit status: 0 when every output was written, 1 when a file failed, 2 for a bad command\n"
           "line, 130 when interrupted.\n";
}
}   // namespace OlvexRender

/*
 * Turns a command line into rendered audio files and an exit status. run parses the options and
 * builds the processor settings state. It records every file the run reads, writes a demo input or
 * a preset where asked, and plans each input completely (probe, output path, channel plan, output
 * format) before any audio is processed. renderAll then keeps up to maxParallel worker threads
 * busy, each with its own processor created on the calling thread, and reports each file as it
 * finishes while the message loop keeps turning. The exit status checks cancellation first, then
 * whether every PlannedFile's result says it was written.
 */
#include "RenderTool.h"

#include "PresetArgument.h"
#include "presets/PresetLocations.h"

#include "AudioFileIO.h"
#include "ChannelMapping.h"
#include "DemoProgramme.h"
#include "FileRenderer.h"
#include "PathSafety.h"
#include "ProcessorSettings.h"
#include "RenderOptions.h"
#include "RenderReport.h"

#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <list>
#include <thread>

namespace OlvexRender
{
namespace
{
    // Routes text to the two streams and clears the progress line before each message, so a bar
    // and a message never share a row.
    struct Printer
    {
        std::ostream& out;
        std::ostream& err;
        ProgressLine progress;
        bool json = false;   // stdout carries only the JSON report; everything else goes to stderr

        // In JSON mode out must carry only the report, so ordinary lines are sent to err instead.
        void line (const juce::String& text)
        {
            progress.clear();
            (json ? err : out) << text << std::endl;
        }
        void errorLine (const juce::String& text)
        {
            progress.clear();
            err << text << std::endl;
        }
    };

    // Any format name other than "AIFF" or "FLAC" falls back to ".wav".
    juce::String defaultExtensionFor (const juce::String& formatName)
    {
        if (formatName == "AIFF")
            return ".aiff";
        if (formatName == "FLAC")
            return ".flac";
        return ".wav";
    }

    // Keeps the input's extension when the format manager knows it, otherwise derives one from the
    // format name. Example: "/music/take.flac" with no out dir gives "/music/take.olvex.flac", and
    // an extensionless AIFF input "take" gives "take.olvex.aiff".
    juce::File defaultOutputFor (const AudioFileIO::InputInfo& input, const juce::File& outDir,
                                 juce::AudioFormatManager& formats)
    {
        auto ext = input.file.getFileExtension();
        if (ext.isEmpty() || formats.findFormatForFileExtension (ext) == nullptr)
            ext = defaultExtensionFor (input.formatName);

        // An empty juce::File means no --out-dir was given, so the output sits beside its input.
        const auto dir = outDir != juce::File() ? outDir : input.file.getParentDirectory();
        return dir.getChildFile (input.file.getFileNameWithoutExtension() + ".olvex" + ext);
    }

    /** Writes the demo programme next to where its rendering goes; returns the file or sets error. */
    juce::File writeDemoInput (const Options& options, juce::String& error)
    {
        // The parent of -o wins, then --out-dir, then the working directory.
        juce::File dir = juce::File::getCurrentWorkingDirectory();
        if (options.output != juce::File())
            dir = options.output.getParentDirectory();
        else if (options.outDir != juce::File())
            dir = options.outDir;

        juce::File file;
        // The resolved path lands in file, and that is what gets written; on failure the message
        // is rebuilt to name the unresolved demo path.
        if (error = PathSafety::checkReplaceable (dir.getChildFile ("olvex-demo.wav"), {}, file); error.isNotEmpty())
        {
            error = "cannot write " + dir.getChildFile ("olvex-demo.wav").getFullPathName() + ": " + error;
            return {};
        }
        const auto audio = DemoProgramme::generate();

        AudioFileIO::OutputFormat format;
        juce::WavAudioFormat wav;
        format.format = &wav;
        format.formatName = "WAV";
        format.bits = 24;
        format.wavLayout = juce::AudioChannelSet::stereo();

        // Open, write every sample, then commit, each step only while error is still empty; any
        // error makes the function return an empty file.
        AudioFileIO::AtomicWriter writer;
        error = writer.open (file, format, DemoProgramme::sampleRate, audio.getNumChannels(), audio.getNumSamples());
        if (error.isEmpty() && ! writer.write (audio.getArrayOfReadPointers(), audio.getNumSamples()))
            error = writer.describeWriteFailure();
        if (error.isEmpty())
            error = writer.commit();

        return error.isEmpty() ? file : juce::File();
    }

    // One input's job and result; planned becomes true only when every planning check passed, and
    // only planned files are rendered.
    struct PlannedFile
    {
        RenderJob job;
        FileResult result;   // filled when the file is done (or refused while planning)
        bool planned = false;
    };

    /** Checks one input and works out everything about its rendering before any audio moves. */
    void planFile (PlannedFile& f, const Options& options, const juce::File& inputFile, const juce::String& inputName,
                   const std::vector<PathSafety::ReadFile>& reads, juce::AudioFormatManager& formats)
    {
        // The options and the input's name are copied before any check, so even a refused file
        // reports which input it concerns.
        f.job.inputName = inputName;
        f.job.blockSize = options.blockSize;
        f.job.keepLatency = options.keepLatency;
        f.job.reference51 = options.reference51;
        f.job.ditherRequested = options.dither;
        f.result.inputName = inputName;
        f.result.input = inputFile;

        // Stores the message as the file's error and leaves planned false; every check below
        // returns through it at its first failure.
        auto refuse = [&] (const juce::String& message)
        { f.result.error = message; };

        // probe fills f.job.input (channels, mask, length, format), which every later step reads.
        if (auto e = AudioFileIO::probe (inputFile, f.job.input); e.isNotEmpty())
            return refuse (e);

        // The output as it will finally be written, every link followed, and never a file this run reads.
        const auto named = options.output != juce::File() ? options.output
                                                          : defaultOutputFor (f.job.input, options.outDir, formats);
        // The named path is shown if checkReplaceable refuses; once it succeeds, the result shows
        // the resolved path that will really be written.
        f.result.output = named;
        if (auto e = PathSafety::checkReplaceable (named, reads, f.job.output); e.isNotEmpty())
            return refuse ("cannot write the output " + displayPath (named) + ": " + e + "; choose another with -o or --out-dir");
        f.result.output = f.job.output;

        if (auto e = ChannelMapping::plan (f.job.input.numChannels, f.job.input.channelMask, options.layoutName, f.job.channels);
            e.isNotEmpty())
            return refuse (e);

        if (auto e = AudioFileIO::chooseOutputFormat (formats, f.job.input, f.job.output, options.bits, f.job.outputFormat);
            e.isNotEmpty())
            return refuse (e);

        // An incomplete channel mask does not refuse the file; it only adds a note to the output
        // format.
        if (f.job.channels.maskIncomplete)
            f.job.outputFormat.notes.add ("the channel mask does not name every speaker of " + f.job.channels.layoutName + "; the rest were taken in standard WAV order");
        f.planned = true;
    }

    // One worker's state. The worker writes samplesDone while the progress loop reads it; finished
    // is stored last, after the result, so the message thread reads the result only after seeing
    // it and joining.
    struct RunningFile
    {
        PlannedFile* file = nullptr;
        std::unique_ptr<PluginProcessor> processor;
        std::atomic<juce::int64> samplesDone { 0 };
        std::atomic<bool> finished { false };
        std::thread thread;
    };

    // On the message thread the wait dispatches messages so the processors' timers keep running;
    // on any other thread it only sleeps.
    void pumpMessages (int milliseconds)
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && mm->isThisTheMessageThread())
            mm->runDispatchLoopUntil (milliseconds);
        else
            juce::Thread::sleep (milliseconds);
    }

    /** The body of a worker thread: one file, whatever goes wrong reported as its result. */
    void renderOnWorker (RunningFile* r, const std::atomic<bool>* cancel)
    {
        auto& file = *r->file;
        try
        {
            file.result = renderFile (file.job, *r->processor, r->samplesDone, cancel);
        }
        catch (const std::exception& e)
        {
            // An exception still yields a result built from the job's describe(), so the report
            // names the file and its error.
            file.result = file.job.describe();
            file.result.error = juce::String ("internal error: ") + e.what();
        }
        catch (...)
        {
            file.result = file.job.describe();
            file.result.error = "internal error";
        }
        // Stored only after file.result is complete; renderAll reads the result only after seeing
        // this flag and joining the thread.
        r->finished.store (true);
    }

    // Notes always go to err. A written file prints its summary, plus the loudness table outside
    // JSON mode; otherwise its error line goes to err.
    void report (Printer& print, const FileResult& r)
    {
        for (const auto& note : r.notes)
            print.errorLine (noteLine (r.inputName, note));

        if (r.written)
        {
            print.line (summaryLine (r));
            if (! print.json && r.loudness.has_value())
                print.line (loudnessTable (r));
        }
        else
            print.errorLine (errorLine (r.inputName, r.error));
    }

    /** Renders the planned files, up to maxParallel at once, each with its own processor. Processors
        are made, prepared and destroyed here on the message thread, and run on their own threads. */
    void renderAll (std::vector<PlannedFile>& files, int maxParallel, const juce::MemoryBlock& settings,
                    Printer& print, const std::atomic<bool>* cancel)
    {
        // Only planned files count, so the fraction and the "done of N" ignore refused inputs.
        // Example: planned inputs of 1,000, 2,000 and 3,000 samples give totalSamples 6,000 and
        // numToRender 3.
        juce::int64 totalSamples = 0, finishedSamples = 0;
        int numToRender = 0, numDone = 0;
        for (const auto& f : files)
            if (f.planned)
            {
                totalSamples += f.job.input.numSamples;
                ++numToRender;
            }

        // A list of unique_ptr keeps each RunningFile at a fixed address while others are erased,
        // because its thread holds a raw pointer to it.
        std::list<std::unique_ptr<RunningFile>> running;
        size_t next = 0;
        const auto startTime = std::chrono::steady_clock::now();
        auto isCancelled = [&]
        { return cancel != nullptr && cancel->load(); };

        while (true)
        {
            // Fills free worker places in file order. After a cancel no new worker starts, but the
            // running ones are still waited for below.
            while ((int) running.size() < maxParallel && next < files.size() && ! isCancelled())
            {
                auto& f = files[next++];
                if (! f.planned)
                    continue;

                auto r = std::make_unique<RunningFile>();
                r->file = &f;

                juce::String error;
                // A processor that cannot be created counts its file as done and adds its samples,
                // so the progress fraction can still reach 1.
                r->processor = createProcessor (f.job, settings, error);
                if (r->processor == nullptr)
                {
                    f.result = f.job.describe();
                    f.result.error = error;
                    report (print, f.result);
                    ++numDone;
                    finishedSamples += f.job.input.numSamples;
                    continue;
                }

                r->thread = std::thread (renderOnWorker, r.get(), cancel);
                running.push_back (std::move (r));
            }

            // Nothing running after the fill means nothing is left to start or wait for, which
            // ends the loop.
            if (running.empty())
                break;

            pumpMessages (20);

            for (auto it = running.begin(); it != running.end();)
            {
                auto& r = **it;
                if (! r.finished.load())
                {
                    ++it;
                    continue;
                }

                // Join first, so the worker's last writes are visible; the processor is then
                // released and destroyed here on the message thread.
                r.thread.join();
                r.processor->releaseResources();
                r.processor.reset();
                report (print, r.file->result);
                ++numDone;
                finishedSamples += r.file->job.input.numSamples;
                it = running.erase (it);
            }

            // Short jobs finish without a bar; a bar appears once the work has taken half a second.
            if (std::chrono::steady_clock::now() - startTime > std::chrono::milliseconds (500) && ! running.empty())
            {
                // Samples of finished files plus each running worker's count, over totalSamples.
                // Example: 6,000 total, 1,000 finished and 2,500 in progress gives about 0.58.
                juce::int64 done = finishedSamples;
                for (const auto& r : running)
                    done += r->samplesDone.load();
                print.progress.update (totalSamples > 0 ? (double) done / (double) totalSamples : 1.0, numDone, numToRender);
            }
        }

        // Clearing the bar lets later output start on a clean line.
        print.progress.clear();
    }
}   // namespace

int run (const juce::StringArray& args, std::ostream& out, std::ostream& err,
         bool showProgress, const std::atomic<bool>* cancel)
{
    // The bar writes to err and is drawn only when showProgress is set.
    Printer print { out, err, ProgressLine (err, showProgress) };

    auto parsed = parseArguments (args);
    if (parsed.error.isNotEmpty())
    {
        // A parse error ends the run with exit 2 before any file is touched.
        print.errorLine (errorLine ({}, parsed.error + " (see --help)"));
        return exitBadCommandLine;
    }

    auto& options = parsed.options;
    // Set as soon as the options are known, so every later line respects JSON mode.
    print.json = options.json;
    if (options.help)
    {
        // Help and the preset listing go straight to out and end the run, even in JSON mode.
        out << usageText() << std::flush;
        return exitSuccess;
    }

    if (options.listPresets)
    {
        out << describeLibrary (PresetLocations::presetsRoot()) << std::flush;
        return exitSuccess;
    }

    juce::MemoryBlock settings;
    // The same settings state feeds every processor and --save-preset; failing to build it counts
    // as a command-line error.
    if (auto e = buildSettingsState (options, settings); e.isNotEmpty())
    {
        print.errorLine (errorLine ({}, e));
        return exitBadCommandLine;
    }

    // The files this run reads; nothing it writes may land on one of them.
    std::vector<PathSafety::ReadFile> reads;
    // When resolving fails, the path as given is kept; its identity is recorded for
    // checkReplaceable to compare outputs against.
    auto addRead = [&reads] (const juce::File& file, const char* role)
    {
        PathSafety::ReadFile r;
        if (PathSafety::resolve (file, r.resolved).isNotEmpty())
            r.resolved = file;
        r.identity = PathSafety::identityOf (r.resolved);
        r.role = role;
        reads.push_back (r);
    };
    for (const auto& input : options.inputs)
        addRead (input, "an input file");

    // The preset is checked before anything is written, and written only once the outputs are known.
    juce::File presetTarget;
    if (options.savePreset != juce::File())
    {
        // presetTarget receives the resolved path; nothing is written until the outputs are known.
        if (auto e = PathSafety::checkReplaceable (options.savePreset, reads, presetTarget); e.isNotEmpty())
        {
            print.errorLine (errorLine ("--save-preset", "cannot write " + displayPath (options.savePreset) + ": " + e));
            return exitFileFailed;
        }
    }

    // A missing --out-dir is created; an existing non-directory at that path, or a failed
    // creation, ends the run with exit 1.
    if (options.outDir != juce::File() && ! options.outDir.isDirectory())
    {
        if (options.outDir.exists() || ! options.outDir.createDirectory())
        {
            print.errorLine (errorLine ("--out-dir", "cannot create the directory " + options.outDir.getFullPathName()));
            return exitFileFailed;
        }
    }

    // Writes the settings atomically to the resolved target, while the message shows the path as
    // the user gave it.
    auto savePreset = [&]
    {
        if (auto e = AudioFileIO::writeFileAtomically (presetTarget, settings); e.isNotEmpty())
        {
            print.errorLine (errorLine ("--save-preset", e));
            return false;
        }
        print.line ("Settings saved to " + displayPath (options.savePreset));
        return true;
    };

    // Saving a preset is a job of its own: without inputs it does not also render the demo.
    if (options.inputs.empty() && options.savePreset != juce::File())
        return savePreset() ? exitSuccess : exitFileFailed;

    // The demo file becomes the only input and is registered as read, so no planned output may
    // replace it.
    const bool demo = options.inputs.empty();
    if (demo)
    {
        juce::String error;
        const auto demoFile = writeDemoInput (options, error);
        if (error.isNotEmpty())
        {
            print.errorLine (errorLine ("demo", error));
            return exitFileFailed;
        }
        options.inputs.push_back (demoFile);
        options.inputArguments.add (displayPath (demoFile));
        addRead (demoFile, "an input file");
        print.line ("No input given: rendering the built-in demo programme (30 s, stereo, 48 kHz), written to " + displayPath (demoFile));
    }
    // The --preset file counts as read from here, so a planned output can never land on it.
    if (options.preset != juce::File())
        addRead (options.preset, "the --preset file");

    juce::AudioFormatManager formats;
    AudioFileIO::registerFormats (formats);

    // Planning runs in input order; inputArguments holds each input's display name at the same
    // index.
    std::vector<PlannedFile> files (options.inputs.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        planFile (files[i], options, options.inputs[i], options.inputArguments[(int) i], reads, formats);

        // Two inputs of the same name (from different folders, into one --out-dir) would overwrite each other.
        for (size_t j = 0; j < i && files[i].planned; ++j)
        {
            // Only earlier planned files are compared, so of two clashing inputs the later one is
            // refused. Example: a/x.wav and b/x.wav with --out-dir out both map to
            // out/x.olvex.wav, and b/x.wav is refused.
            if (files[j].planned && files[j].job.output == files[i].job.output)
            {
                files[i].planned = false;
                files[i].result.error = "its output " + displayPath (files[i].job.output) + " is also the output of " + files[j].job.inputName + "; use -o or another --out-dir";
            }
        }

        // Refusals are reported at once, before any rendering starts.
        if (! files[i].planned)
            report (print, files[i].result);
    }

    // The preset is written only when no planned output is the same file, and before any render
    // begins.
    if (options.savePreset != juce::File())
    {
        for (const auto& f : files)
        {
            if (f.planned && f.job.output == presetTarget)
            {
                print.errorLine (errorLine ("--save-preset", "cannot write " + displayPath (options.savePreset) + ": it is also the output of " + f.job.inputName));
                return exitFileFailed;
            }
        }
        if (! savePreset())
            return exitFileFailed;
    }

    // A --jobs value above zero wins, otherwise one worker per CPU; at least one either way.
    const int cpus = juce::jmax (1, juce::SystemStats::getNumCpus());
    const int maxParallel = juce::jmax (1, options.jobs > 0 ? options.jobs : cpus);
    renderAll (files, maxParallel, settings, print, cancel);

    // Cancellation returns 130, whatever files were already written.
    if (cancel != nullptr && cancel->load())
        return exitCancelled;

    // Refused files count as well, so one refused input gives exit 1 even when the rest were
    // written; the JSON lists only written files.
    bool allWritten = true;
    std::vector<const FileResult*> written;
    for (const auto& f : files)
    {
        allWritten = allWritten && f.result.written;
        if (f.result.written)
            written.push_back (&f.result);
    }

    if (options.json)
        out << loudnessJson (written) << std::endl;

    // Demo mode always plans exactly one file, so front() is that file.
    if (demo && allWritten)
        print.line ("Demo rendered: " + files.front().job.output.getFullPathName() + "  (compare it with " + files.front().job.input.file.getFullPathName() + ")");

    return allWritten ? exitSuccess : exitFileFailed;
}
}   // namespace OlvexRender

// The page's half of the browser audio engine (engine/web/audio_web.cpp), linked in with
// --js-library. Music: one media element streaming the file from the in-memory file system.
// Effects: each file decoded once by the browser (it decodes the pack's MP3s itself), played
// through its own gain and stereo pan into one effects gain. Until the page's first tap the
// browser keeps the sound off: the page calls Module.duskfellAudio.unlock() from every gesture,
// and the first one the browser counts as such makes the audio context (made earlier, it would
// only be refused, with a warning on the console). A looping sound asked for before that waits
// for it; a one-shot one is skipped. A file still on its way (a streamed pack) plays once it is
// there: the music; an effect asked for before its file is there is skipped.
mergeInto(LibraryManager.library, {
    $DuskfellAudio: {
        Context: null,
        ctx: null,
        effectsGain: null,
        effectsVolume: 1,
        unlocked: false,
        // Made when the audio opens (a library object's fields are copied into the output as text).
        buffers: null,  // path -> AudioBuffer, a Promise of one, or null when undecodable
        playing: null,  // id -> {source, stopped}; a sound still decoding has no source yet
        music: null,
        musicUrl: null,
        musicWanted: false,  // playing as far as the game knows (not paused, not stopped)
        musicWaiting: null,  // {file, loop, volume} of music whose file has not arrived yet
        playMusicFile: null,

        fileUrl: function(path) {
            const bytes = FS.readFile(path);
            return URL.createObjectURL(new Blob([bytes], {type: 'audio/mpeg'}));
        },
        decoded: function(path) {
            const known = DuskfellAudio.buffers.get(path);
            if (known !== undefined) return known;
            let bytes;
            try {
                bytes = FS.readFile(path);
            } catch (e) {
                return null;  // not there (yet): asked again next time
            }
            // decodeAudioData takes the buffer over, so it gets a copy of the file's bytes.
            const pending = DuskfellAudio.ctx.decodeAudioData(bytes.slice().buffer)
                                .then(
                                    function(buffer) {
                                        DuskfellAudio.buffers.set(path, buffer);
                                        return buffer;
                                    },
                                    function() {
                                        console.warn('duskfell: cannot decode sound ' + path);
                                        DuskfellAudio.buffers.set(path, null);
                                        return null;
                                    });
            DuskfellAudio.buffers.set(path, pending);
            return pending;
        },
        start: function(id, buffer, loop, pitch, pan, gain) {
            const entry = DuskfellAudio.playing.get(id);
            if (!entry || entry.stopped) return;
            if (!buffer) {
                DuskfellAudio.playing.delete(id);
                return;
            }
            const ctx = DuskfellAudio.ctx;
            const source = ctx.createBufferSource();
            source.buffer = buffer;
            source.loop = !!loop;
            source.playbackRate.value = pitch;
            const level = ctx.createGain();
            level.gain.value = gain;
            let tail = level;
            if (ctx.createStereoPanner) {
                const panner = ctx.createStereoPanner();
                panner.pan.value = pan;
                level.connect(panner);
                tail = panner;
            }
            tail.connect(DuskfellAudio.effectsGain);
            source.connect(level);
            source.onended = function() {
                if (DuskfellAudio.playing.get(id) === entry) DuskfellAudio.playing.delete(id);
                tail.disconnect();
            };
            entry.source = source;
            source.start();
        },
        // A gesture: the browser lets sound start from inside one that it counts as such (where
        // it says which it counts, only those are tried).
        unlock: function() {
            const audio = DuskfellAudio;
            if (!audio.Context || document.hidden) return;
            const activation = navigator.userActivation;
            if (activation && !activation.isActive && !audio.unlocked) return;
            if (!audio.ctx) {
                audio.ctx = new audio.Context();
                audio.effectsGain = audio.ctx.createGain();
                audio.effectsGain.gain.value = audio.effectsVolume;
                audio.effectsGain.connect(audio.ctx.destination);
            }
            audio.unlocked = true;
            if (audio.ctx.state === 'suspended') audio.ctx.resume();
            if (audio.music && audio.musicWanted && audio.music.paused)
                audio.music.play().catch(function() {});
            // The loops asked for before sound could start.
            audio.playing.forEach(function(entry, id) {
                if (entry.waiting) {
                    const args = entry.waiting;
                    entry.waiting = null;
                    audio.startWhenDecoded(id, args);
                }
            });
        },
        startWhenDecoded: function(id, args) {
            const audio = DuskfellAudio;
            const buffer = audio.decoded(args.file);
            if (buffer instanceof Promise) {
                buffer.then(function(b) {
                    audio.start(id, b, args.loop, args.pitch, args.pan, args.gain);
                });
            } else {
                audio.start(id, buffer, args.loop, args.pitch, args.pan, args.gain);
            }
        },
        // Files of the pack have arrived: music waiting for its file starts.
        filesArrived: function() {
            const audio = DuskfellAudio;
            const waiting = audio.musicWaiting;
            if (!waiting || !FS.analyzePath(waiting.file).exists) return;
            const wanted = audio.musicWanted;  // paused meanwhile: it comes paused
            audio.playMusicFile(waiting.file, waiting.loop, waiting.volume);
            if (!wanted) {
                audio.musicWanted = false;
                if (audio.music) audio.music.pause();
            }
        },
        // The page was hidden or shown again: sound follows, as a phone's sound does.
        setHidden: function(hidden) {
            const audio = DuskfellAudio;
            if (!audio.ctx) return;
            if (hidden) {
                audio.ctx.suspend();
                if (audio.music) audio.music.pause();
            } else {
                audio.ctx.resume();
                if (audio.music && audio.musicWanted) audio.music.play().catch(function() {});
            }
        },
    },

    duskfell_audio_open__deps: ['$DuskfellAudio', 'duskfell_music_play_file'],
    duskfell_audio_open: function() {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return 0;
        DuskfellAudio.Context = Context;
        DuskfellAudio.playMusicFile = _duskfell_music_play_file;
        DuskfellAudio.buffers = new Map();
        DuskfellAudio.playing = new Map();
        Module.duskfellAudio = DuskfellAudio;
        return 1;
    },

    duskfell_audio_close__deps:
        ['$DuskfellAudio', 'duskfell_music_stop', 'duskfell_effect_stop_all'],
    duskfell_audio_close: function() {
        _duskfell_music_stop();
        _duskfell_effect_stop_all();
        if (DuskfellAudio.ctx) DuskfellAudio.ctx.close();
        DuskfellAudio.ctx = null;
        DuskfellAudio.buffers.clear();
    },

    duskfell_music_play__deps: ['$DuskfellAudio', 'duskfell_music_play_file'],
    duskfell_music_play: function(path, loop, volume) {
        _duskfell_music_play_file(UTF8ToString(path), loop, volume);
    },

    duskfell_music_play_file__deps: ['$DuskfellAudio', 'duskfell_music_stop'],
    duskfell_music_play_file: function(file, loop, volume) {
        _duskfell_music_stop();
        const audio = DuskfellAudio;
        let url;
        if (!FS.analyzePath(file).exists) {
            // On its way: it plays when it comes (filesArrived), as far as the game knows now.
            audio.musicWaiting = {file: file, loop: loop, volume: volume};
            audio.musicWanted = true;
            return;
        }
        try {
            url = audio.fileUrl(file);
        } catch (e) {
            console.warn('duskfell: cannot read music ' + file);
            return;
        }
        audio.musicUrl = url;
        audio.music = new Audio(url);
        audio.music.loop = !!loop;
        audio.music.volume = volume;
        audio.musicWanted = true;
        if (audio.unlocked && !document.hidden) audio.music.play().catch(function() {});
    },

    duskfell_music_stop__deps: ['$DuskfellAudio'],
    duskfell_music_stop: function() {
        const audio = DuskfellAudio;
        if (audio.music) {
            audio.music.pause();
            audio.music.removeAttribute('src');
            audio.music.load();
            audio.music = null;
        }
        if (audio.musicUrl) URL.revokeObjectURL(audio.musicUrl);
        audio.musicUrl = null;
        audio.musicWanted = false;
        audio.musicWaiting = null;
    },

    duskfell_music_pause__deps: ['$DuskfellAudio'],
    duskfell_music_pause: function(paused) {
        const audio = DuskfellAudio;
        if (audio.musicWaiting) audio.musicWanted = !paused;
        if (!audio.music) return;
        audio.musicWanted = !paused;
        if (paused)
            audio.music.pause();
        else if (audio.unlocked && !document.hidden)
            audio.music.play().catch(function() {});
    },

    duskfell_music_volume__deps: ['$DuskfellAudio'],
    duskfell_music_volume: function(volume) {
        if (DuskfellAudio.music) DuskfellAudio.music.volume = volume;
        if (DuskfellAudio.musicWaiting) DuskfellAudio.musicWaiting.volume = volume;
    },

    // Wanted and not run out: before the first tap the browser holds the music back, but it is
    // playing as far as the game is concerned and starts with that tap.
    duskfell_music_playing__deps: ['$DuskfellAudio'],
    duskfell_music_playing: function() {
        const audio = DuskfellAudio;
        if (!audio.musicWanted) return 0;
        return audio.musicWaiting || (audio.music && !audio.music.ended) ? 1 : 0;
    },

    duskfell_effect_play__deps: ['$DuskfellAudio'],
    duskfell_effect_play: function(id, path, loop, pitch, pan, gain) {
        const audio = DuskfellAudio;
        // A one-shot sound asked for before the first tap would sound late, at that tap.
        if (!audio.unlocked && !loop) return;
        const file = UTF8ToString(path);
        const args = {file: file, loop: loop, pitch: pitch, pan: pan, gain: gain};
        const entry = {source: null, stopped: false, waiting: null};
        audio.playing.set(id, entry);
        if (!audio.ctx) {
            entry.waiting = args;  // a loop, until the first gesture
            return;
        }
        audio.startWhenDecoded(id, args);
    },

    duskfell_effect_stop__deps: ['$DuskfellAudio'],
    duskfell_effect_stop: function(id) {
        const entry = DuskfellAudio.playing.get(id);
        if (!entry) return;
        entry.stopped = true;
        DuskfellAudio.playing.delete(id);
        if (entry.source) entry.source.stop();
    },

    duskfell_effect_stop_all__deps: ['$DuskfellAudio'],
    duskfell_effect_stop_all: function() {
        DuskfellAudio.playing.forEach(function(entry) {
            entry.stopped = true;
            if (entry.source) entry.source.stop();
        });
        DuskfellAudio.playing.clear();
    },

    duskfell_effect_playing__deps: ['$DuskfellAudio'],
    duskfell_effect_playing: function(id) { return DuskfellAudio.playing.has(id) ? 1 : 0; },

    duskfell_effects_volume__deps: ['$DuskfellAudio'],
    duskfell_effects_volume: function(volume) {
        DuskfellAudio.effectsVolume = volume;
        if (DuskfellAudio.effectsGain) DuskfellAudio.effectsGain.gain.value = volume;
    },
});

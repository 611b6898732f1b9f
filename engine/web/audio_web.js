// The page's half of the browser audio engine (engine/web/audio_web.cpp), linked in with
// --js-library. Every file is decoded once by the browser, which reads the encoder-delay tag
// of the pack's MP3s and drops their silent lead-in and tail, so a buffer looped by WebAudio
// joins without a gap (a media element's loop seeks back and stutters, so the music is a
// buffer too). Effects play through their own gain and stereo pan into one effects gain, the
// music through the music gain.
//
// Until the page's first tap the browser keeps the sound off: the page calls
// Module.duskfellAudio.unlock() from every gesture, and the audio context is made at the first
// one the browser counts (made earlier, it would only be refused, with a warning on the
// console). Until then files are decoded by an offline context, which needs no gesture, so the
// music is ready to start at that tap; a looping sound asked for before it waits for it, a
// one-shot one is skipped. A file still on its way (a streamed pack) is decoded once it is
// there: the music waits for it; an effect asked for before its file is there is skipped.
mergeInto(LibraryManager.library, {
    $DuskfellAudio: {
        Context: null,
        ctx: null,
        decoder: null,
        effectsGain: null,
        musicGain: null,
        effectsVolume: 1,
        musicVolume: 1,
        unlocked: false,
        // Made when the audio opens (a library object's fields are copied into the output as text).
        buffers: null,  // path -> AudioBuffer, a Promise of one, or null when undecodable
        // id -> {source, stopped, waiting}; a sound still decoding has no source yet, a loop
        // asked for before the first gesture waits with its arguments.
        playing: null,
        // The music the game asked for: {file, buffer, loop, source, startedAt, offset, paused,
        // ended, waiting}; buffer is null while it decodes or while its file is on its way
        // (waiting). Null when no music is asked for.
        music: null,

        // The context that decodes: the real one once there is one.
        decodingContext: function() {
            const audio = DuskfellAudio;
            if (audio.ctx) return audio.ctx;
            if (!audio.decoder) {
                const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
                if (Offline) audio.decoder = new Offline(2, 1, 48000);
            }
            return audio.decoder;
        },
        // Starts the music's buffer from its kept offset (the music was just decoded, sound was
        // just allowed, or it resumed from a pause).
        startMusic: function(music) {
            const ctx = DuskfellAudio.ctx;
            const source = ctx.createBufferSource();
            source.buffer = music.buffer;
            source.loop = music.loop;
            source.connect(DuskfellAudio.musicGain);
            source.onended = function() {
                if (music.source !== source) return;
                music.source = null;
                if (!music.paused) music.ended = true;
            };
            music.source = source;
            music.startedAt = ctx.currentTime - music.offset;
            source.start(0, music.offset);
        },
        decodeMusic: function(music) {
            const audio = DuskfellAudio;
            const ready = function(buffer) {
                if (audio.music !== music) return;  // stopped or replaced while decoding
                if (!buffer) {
                    console.warn('duskfell: cannot decode music ' + music.file);
                    audio.music = null;
                    return;
                }
                music.buffer = buffer;
                if (!music.paused && audio.ctx) audio.startMusic(music);
            };
            const buffer = audio.decoded(music.file);
            if (buffer instanceof Promise)
                buffer.then(ready);
            else
                ready(buffer);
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
            const decoder = DuskfellAudio.decodingContext();
            if (!decoder) return null;
            // decodeAudioData takes the buffer over, so it gets a copy of the file's bytes.
            const pending = decoder.decodeAudioData(bytes.slice().buffer)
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
        // A gesture: the browser lets sound start from inside one that it counts as such (where
        // it says which it counts, only those are tried).
        unlock: function() {
            const audio = DuskfellAudio;
            if (!audio.Context || document.hidden) return;
            const activation = navigator.userActivation;
            if (activation && !activation.isActive && !audio.unlocked) return;
            if (!audio.ctx) {
                const ctx = new audio.Context();
                audio.ctx = ctx;
                audio.effectsGain = ctx.createGain();
                audio.effectsGain.gain.value = audio.effectsVolume;
                audio.effectsGain.connect(ctx.destination);
                audio.musicGain = ctx.createGain();
                audio.musicGain.gain.value = audio.musicVolume;
                audio.musicGain.connect(ctx.destination);
            }
            audio.unlocked = true;
            if (audio.ctx.state === 'suspended') audio.ctx.resume();
            const music = audio.music;
            if (music && music.buffer && !music.source && !music.paused && !music.ended)
                audio.startMusic(music);
            // The loops asked for before sound could start.
            audio.playing.forEach(function(entry, id) {
                if (!entry.waiting) return;
                const args = entry.waiting;
                entry.waiting = null;
                audio.startWhenDecoded(id, args);
            });
        },
        // Files of the pack have arrived: music waiting for its file is decoded now.
        filesArrived: function() {
            const music = DuskfellAudio.music;
            if (!music || !music.waiting || !FS.analyzePath(music.file).exists) return;
            music.waiting = false;
            DuskfellAudio.decodeMusic(music);
        },
        // The page was hidden or shown again: sound follows, as a phone's sound does.
        setHidden: function(hidden) {
            const audio = DuskfellAudio;
            if (!audio.ctx) return;
            if (hidden)
                audio.ctx.suspend();
            else
                audio.ctx.resume();
        },
    },

    duskfell_audio_open__deps: ['$DuskfellAudio'],
    duskfell_audio_open: function() {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return 0;
        DuskfellAudio.Context = Context;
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

    // Before the first tap the browser holds the sound back: the music starts with it.
    duskfell_music_play__deps: ['$DuskfellAudio', 'duskfell_music_stop'],
    duskfell_music_play: function(path, loop, volume) {
        _duskfell_music_stop();
        const audio = DuskfellAudio;
        const file = UTF8ToString(path);
        const music = {file: file, buffer: null, loop: !!loop, source: null, startedAt: 0,
                       offset: 0, paused: false, ended: false, waiting: false};
        audio.music = music;
        audio.musicVolume = volume;
        if (audio.musicGain) audio.musicGain.gain.value = volume;
        // On its way: decoded when it comes (filesArrived), playing as far as the game knows.
        if (!FS.analyzePath(file).exists) {
            music.waiting = true;
            return;
        }
        audio.decodeMusic(music);
    },

    duskfell_music_stop__deps: ['$DuskfellAudio'],
    duskfell_music_stop: function() {
        const music = DuskfellAudio.music;
        DuskfellAudio.music = null;
        if (music && music.source) {
            const source = music.source;
            music.source = null;
            source.stop();
        }
    },

    // A paused buffer keeps where it was, and starts from there again.
    duskfell_music_pause__deps: ['$DuskfellAudio'],
    duskfell_music_pause: function(paused) {
        const audio = DuskfellAudio;
        const music = audio.music;
        if (!music || music.ended || music.paused === !!paused) return;
        music.paused = !!paused;
        // Not started yet (decoding, on its way, or before the first tap): it starts, or not,
        // when it can.
        if (!music.buffer || !audio.ctx) return;
        if (paused) {
            if (!music.source) return;
            const played = audio.ctx.currentTime - music.startedAt;
            const length = music.buffer.duration;
            music.offset = music.loop ? played % length : Math.min(played, length);
            const source = music.source;
            music.source = null;
            source.stop();
        } else {
            audio.startMusic(music);
        }
    },

    duskfell_music_volume__deps: ['$DuskfellAudio'],
    duskfell_music_volume: function(volume) {
        DuskfellAudio.musicVolume = volume;
        if (DuskfellAudio.musicGain) DuskfellAudio.musicGain.gain.value = volume;
    },

    // Asked for and not paused or run out: before the first tap the browser holds the music
    // back, but it is playing as far as the game is concerned and starts with that tap.
    duskfell_music_playing__deps: ['$DuskfellAudio'],
    duskfell_music_playing: function() {
        const music = DuskfellAudio.music;
        return music && !music.paused && !music.ended ? 1 : 0;
    },

    duskfell_effect_play__deps: ['$DuskfellAudio'],
    duskfell_effect_play: function(id, path, loop, pitch, pan, gain) {
        const audio = DuskfellAudio;
        // A one-shot sound asked for before the first tap would sound late, at that tap.
        if (!audio.unlocked && !loop) return;
        const args = {file: UTF8ToString(path), loop: loop, pitch: pitch, pan: pan, gain: gain};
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

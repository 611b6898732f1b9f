// The page's half of the browser audio engine (engine/web/audio_web.cpp), linked in with
// --js-library. Every file is decoded once by the browser, which reads the encoder-delay tag
// of the pack's MP3s and drops their silent lead-in and tail, so a buffer looped by WebAudio
// joins without a gap (a media element's loop seeks back and stutters, so the music is a
// buffer too). Effects play through their own gain and stereo pan into one effects gain, the
// music through the music gain. Until the page's first tap the browser keeps the sound off:
// Module.duskfellAudio.unlock() is called from that tap.
mergeInto(LibraryManager.library, {
    $DuskfellAudio: {
        ctx: null,
        effectsGain: null,
        musicGain: null,
        unlocked: false,
        // Made when the audio opens (a library object's fields are copied into the output as text).
        buffers: null,  // path -> AudioBuffer, a Promise of one, or null when undecodable
        playing: null,  // id -> {source, stopped}; a sound still decoding has no source yet
        // The music the game asked for: {buffer, loop, source, startedAt, offset, paused,
        // ended}; buffer is null while it decodes. Null when no music is asked for.
        music: null,

        // Starts the music's buffer from its kept offset (the music was just decoded, or
        // resumed from a pause).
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
        decoded: function(path) {
            const known = DuskfellAudio.buffers.get(path);
            if (known !== undefined) return known;
            let bytes;
            try {
                bytes = FS.readFile(path);
            } catch (e) {
                DuskfellAudio.buffers.set(path, null);
                return null;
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
        // The first tap: the browser lets sound start from inside a gesture only.
        unlock: function() {
            const audio = DuskfellAudio;
            if (!audio.ctx) return;
            audio.unlocked = true;
            if (audio.ctx.state === 'suspended' && !document.hidden) audio.ctx.resume();
        },
        // The page was hidden or shown again: sound follows, as a phone's sound does.
        setHidden: function(hidden) {
            const audio = DuskfellAudio;
            if (!audio.ctx || !audio.unlocked) return;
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
        const ctx = new Context();
        DuskfellAudio.ctx = ctx;
        DuskfellAudio.buffers = new Map();
        DuskfellAudio.playing = new Map();
        DuskfellAudio.effectsGain = ctx.createGain();
        DuskfellAudio.effectsGain.connect(ctx.destination);
        DuskfellAudio.musicGain = ctx.createGain();
        DuskfellAudio.musicGain.connect(ctx.destination);
        Module.duskfellAudio = DuskfellAudio;
        return 1;
    },

    duskfell_audio_close__deps:
        ['$DuskfellAudio', 'duskfell_music_stop', 'duskfell_effect_stop_all'],
    duskfell_audio_close: function() {
        _duskfell_music_stop();
        _duskfell_effect_stop_all();
        DuskfellAudio.ctx.close();
        DuskfellAudio.ctx = null;
        DuskfellAudio.buffers.clear();
    },

    // Before the first tap the browser holds the context still: the music starts with it.
    duskfell_music_play__deps: ['$DuskfellAudio', 'duskfell_music_stop'],
    duskfell_music_play: function(path, loop, volume) {
        _duskfell_music_stop();
        const audio = DuskfellAudio;
        const file = UTF8ToString(path);
        const music = {buffer: null, loop: !!loop, source: null, startedAt: 0, offset: 0,
                       paused: false, ended: false};
        audio.music = music;
        audio.musicGain.gain.value = volume;
        const ready = function(buffer) {
            if (audio.music !== music) return;  // stopped or replaced while decoding
            if (!buffer) {
                console.warn('duskfell: cannot decode music ' + file);
                audio.music = null;
                return;
            }
            music.buffer = buffer;
            if (!music.paused) audio.startMusic(music);
        };
        const buffer = audio.decoded(file);
        if (buffer instanceof Promise)
            buffer.then(ready);
        else
            ready(buffer);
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
        if (!music.buffer) return;  // still decoding: it starts, or not, once decoded
        if (paused) {
            const played = audio.ctx.currentTime - music.startedAt;
            const length = music.buffer.duration;
            music.offset = music.loop ? played % length : Math.min(played, length);
            if (music.source) {
                const source = music.source;
                music.source = null;
                source.stop();
            }
        } else {
            audio.startMusic(music);
        }
    },

    duskfell_music_volume__deps: ['$DuskfellAudio'],
    duskfell_music_volume: function(volume) { DuskfellAudio.musicGain.gain.value = volume; },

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
        const file = UTF8ToString(path);
        const entry = {source: null, stopped: false};
        audio.playing.set(id, entry);
        const buffer = audio.decoded(file);
        if (buffer instanceof Promise) {
            buffer.then(function(b) { audio.start(id, b, loop, pitch, pan, gain); });
        } else {
            audio.start(id, buffer, loop, pitch, pan, gain);
        }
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
    duskfell_effects_volume: function(volume) { DuskfellAudio.effectsGain.gain.value = volume; },
});

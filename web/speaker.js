// The speaker: a square wave through Web Audio. Browsers allow sound only after a user's
// gesture, so the audio context is made at the first key and sleeps while nothing sounds.
// Muted, it sounds nothing (the program's pauses stay as they are).

export class Speaker {
  constructor() {
    this.context = null;
    this.oscillator = null;
    this.sleepTimer = 0;
    this.muted = false;
  }

  unlock() {
    if (this.context || typeof AudioContext === 'undefined') return;
    try {
      this.context = new AudioContext();
      this.context.suspend();
    } catch (e) {
      this.context = null;
    }
  }

  tone(hertz) {
    const ctx = this.context;
    if (!ctx) return;
    if (this.oscillator) {
      this.oscillator.stop();
      this.oscillator.disconnect();
      this.oscillator = null;
    }
    clearTimeout(this.sleepTimer);
    this.sleepTimer = 0;
    if (hertz === 0 || this.muted) {
      this.sleepTimer = setTimeout(() => { this.sleepTimer = 0; ctx.suspend(); }, 1000);
      return;
    }
    ctx.resume();
    const gain = ctx.createGain();
    gain.gain.value = 0.06;
    gain.connect(ctx.destination);
    const oscillator = ctx.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = hertz;
    oscillator.connect(gain);
    oscillator.start();
    this.oscillator = oscillator;
  }
}

#!/bin/sh
# Regenerates the default voice prompts of the check-in windows with espeak-ng
# (Korean voice), 16 kHz mono 16-bit. Run by hand after changing a sentence;
# the build and CI use the committed files.
#   apt-get install espeak-ng python3
set -eu
cd "$(dirname "$0")"
say() {
    espeak-ng -v ko -s 175 -w "$1.tmp.wav" "$2"
    python3 - "$1.tmp.wav" "$1" <<'PY'
import sys, wave, audioop
src, dst = sys.argv[1], sys.argv[2]
with wave.open(src, 'rb') as w:
    ch, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.readframes(w.getnframes())
if ch != 1:
    frames = audioop.tomono(frames, width, 0.5, 0.5)
frames, _ = audioop.ratecv(frames, width, 1, rate, 16000, None)
with wave.open(dst, 'wb') as w:
    w.setnchannels(1); w.setsampwidth(width); w.setframerate(16000); w.writeframes(frames)
PY
    rm -f "$1.tmp.wav"
}
say OK.wav "환영합니다."
say NO1.wav "쿠폰을 이용하실 수 없습니다."
say NO2.wav "오늘은 이미 이용하셨습니다."
say NO3.wav "이용할 수 없는 기간입니다."
say NO4.wav "이용할 수 없는 시간입니다."
say NO5.wav "이용하실 수 없는 요일입니다."
say NO6.wav "환영합니다. 라카 기간이 만료되었습니다."

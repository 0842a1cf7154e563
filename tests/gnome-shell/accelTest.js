// The hot keys' conflict check reads combinations as the shell's schemas
// write them; two that the keyboard cannot tell apart must read the same.
//   gjs -m accelTest.js
import System from 'system';

import {canonicalAccelerator} from '../../gnome-shell/src/accel.js';

const same = [
    ['<Control><Alt><Super>i', '<Super><Alt><Control>I'],
    ['<Control><Alt><Super>i', '<ctrl><ALT><super>i'],
    ['<Control><Alt><Super>i', '<Primary><Mod1><Mod4>i'],
    ['<Ctl><Shft>F1', '<Shift><Control>f1'],
    ['<Super>space', ' <Super> Space '],
    ['Print', 'print'],
];
const different = [
    ['<Control><Alt><Super>i', '<Control><Alt><Super>q'],
    ['<Control><Alt><Super>i', '<Control><Super>i'],
    ['<Control><Alt><Super>i', '<Control><Alt><Super><Shift>i'],
    ['<Super>i', '<Meta>i'],
    ['<Super>i', '<Hyper>i'],
    ['<Alt>F4', '<Release><Alt>F4'],
];
const none = ['', 'disabled', '<Control>', '<Control><Bogus>i', '<Control', '<Control>i j', '<Control>ä', null, 7];

const failures = [];
for (const [a, b] of same) {
    const [ca, cb] = [canonicalAccelerator(a), canonicalAccelerator(b)];
    if (ca === null || ca !== cb)
        failures.push(`"${a}" and "${b}" read ${ca} and ${cb}, not one combination`);
}
for (const [a, b] of different) {
    const [ca, cb] = [canonicalAccelerator(a), canonicalAccelerator(b)];
    if (ca === null || cb === null || ca === cb)
        failures.push(`"${a}" and "${b}" read ${ca} and ${cb}, not two combinations`);
}
for (const text of none) {
    const read = canonicalAccelerator(text);
    if (read !== null)
        failures.push(`${JSON.stringify(text)} reads ${read}, but is no combination`);
}
if (canonicalAccelerator('<Control><Alt><Super>i') !== 'control+alt+super+i')
    failures.push(`the default reads ${canonicalAccelerator('<Control><Alt><Super>i')}`);

for (const failure of failures)
    printerr(failure);
System.exit(failures.length ? 1 : 0);

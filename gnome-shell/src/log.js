// One voice for the extension in the shell's log, and refusals said once:
// a peer that keeps sending the same bad message must not flood the journal.
const said = new Set();

export function logLine(text) {
    console.log(`Vantora: ${text}`);
}

export function logOnce(key, text) {
    if (said.has(key))
        return;
    said.add(key);
    logLine(text);
}

export function forgetLogged() {
    said.clear();
}

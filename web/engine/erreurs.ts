// One text for any thrown value, for the message lines and the logs: the
// message of an Error, a string as it is, anything else as JSON when it can be.

export function texteErreur(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  try {
    const json = JSON.stringify(e);
    if (typeof json === 'string') return json;
  } catch {
    // a cyclic or otherwise unserialisable value: fall through
  }
  return String(e);
}

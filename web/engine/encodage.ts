// Standard base64 of bytes, the form in which files are handed to the file
// writer (the host's save command or a browser download).

/**
 * Base64 of any bytes: the runtime's own encoder when it has one, else built
 * in slices so that large files do not overflow the call stack.
 */
export function base64Octets(octets: Uint8Array): string {
  const natif = (octets as Uint8Array & { toBase64?: () => string }).toBase64;
  if (typeof natif === 'function') return natif.call(octets);
  const morceaux: string[] = [];
  for (let i = 0; i < octets.length; i += 32768) morceaux.push(String.fromCharCode(...octets.subarray(i, i + 32768)));
  return btoa(morceaux.join(''));
}

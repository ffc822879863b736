// The application's version and package identifier, read from package.json,
// the one place where they are written (the host generates its copy from it too).

import { talmeo, version } from '../package.json';

/** "1.0.1". */
export const VERSION_APPLICATION: string = version;

/** "com.talmeo.verolan": names the local database and the host's data folders. */
export const IDENTIFIANT_PAQUET: string = talmeo.identifiantPaquet;

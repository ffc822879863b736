// The workspace's own copy of the phone-layout flag, updated on resize and
// orientation change.

import { useEffect, useState } from 'react';
import { estTelephone } from '../navigation/telephone';

export function useTelephone(): boolean {
  const [telephone, setTelephone] = useState(() => estTelephone());
  useEffect(() => {
    const maj = () => setTelephone(estTelephone());
    window.addEventListener('resize', maj);
    window.addEventListener('orientationchange', maj);
    return () => {
      window.removeEventListener('resize', maj);
      window.removeEventListener('orientationchange', maj);
    };
  }, []);
  return telephone;
}

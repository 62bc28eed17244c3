// The package exports only its module build; its classic script, which the
// page loads as a file of its own, is reached by its path.
import encoderScriptUrl from '../../node_modules/@breezystack/lamejs/dist/lamejs.iife.js?url';

export interface Mp3Encoder {
  // The bytes are valid until the encoder's next call (the installed file
  // hands out a view of its own buffer).
  encodeBuffer(left: Int16Array, right?: Int16Array): Int8Array | Uint8Array;
  flush(): Int8Array | Uint8Array;
}

export interface Mp3EncoderLibrary {
  Mp3Encoder: new (channels: number, sampleRate: number, kbps: number) => Mp3Encoder;
}

declare global {
  interface Window {
    lamejs?: Partial<Mp3EncoderLibrary>;
  }
}

let load: Promise<Mp3EncoderLibrary> | null = null;

// For a worker, which resolves a relative address against its own.
export const encoderScriptHref = () => new URL(encoderScriptUrl, document.baseURI).href;

function addEncoderScript(): Promise<Mp3EncoderLibrary> {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.async = true;
    script.src = encoderScriptUrl;
    script.onload = () => {
      const library = window.lamejs;
      if (typeof library?.Mp3Encoder === 'function') {
        resolve(library as Mp3EncoderLibrary);
        return;
      }
      script.remove();
      reject(new Error('O conversor MP3 local não carregou.'));
    };
    script.onerror = () => {
      script.remove();
      reject(new Error('Não foi possível abrir o conversor MP3 local.'));
    };
    document.head.append(script);
  });
}

// One load per page life, shared by every caller; a failed one is
// forgotten so that the next conversion tries again.
export function loadMp3Encoder(): Promise<Mp3EncoderLibrary> {
  load ??= addEncoderScript().catch((error: unknown) => {
    load = null;
    throw error;
  });
  return load;
}

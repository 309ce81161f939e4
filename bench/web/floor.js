// See floor.html. window.floor.ready resolves once the pictures are on the GPU; the page then
// draws a frame on every requestAnimationFrame, as the game does.
(function () {
  'use strict';
  const scene = new URLSearchParams(location.search).get('scene') || 'burst';
  const canvas = document.getElementById('canvas');
  const width = Math.round(canvas.clientWidth * devicePixelRatio);
  const height = Math.round(canvas.clientHeight * devicePixelRatio);
  canvas.width = width;
  canvas.height = height;
  const gl = canvas.getContext('webgl', { alpha: false, antialias: false, depth: false, stencil: false });

  // The game's content area on a tall screen, letterboxed, and the scale of its pictures.
  const contentWidth = 320;
  const contentHeight = height / width >= 1.7 ? 570 : height / width >= 1.6 ? 512 : 480;
  const scale = Math.min(width / contentWidth, height / contentHeight);
  // The pictures of the content scale; with ?images=game those the game's page fetches, which
  // draws the "@4x" ones from a scale of 3.
  const pageSet = new URLSearchParams(location.search).get('images') === 'game';
  const suffix = scale >= (pageSet ? 3 : 4) ? '@4x' : scale >= 2 ? '@2x' : '';

  function compile(type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    return shader;
  }
  function program(fragment) {
    const p = gl.createProgram();
    gl.attachShader(
      p,
      compile(
        gl.VERTEX_SHADER,
        'attribute vec2 a_position; attribute vec2 a_uv; varying vec2 v_uv;' +
          'void main() { v_uv = a_uv; gl_Position = vec4(a_position, 0.0, 1.0); }',
      ),
    );
    gl.attachShader(p, compile(gl.FRAGMENT_SHADER, 'precision mediump float; varying vec2 v_uv;' + fragment));
    gl.bindAttribLocation(p, 0, 'a_position');
    gl.bindAttribLocation(p, 1, 'a_uv');
    gl.linkProgram(p);
    return p;
  }
  const textured = program(
    'uniform sampler2D u_texture; uniform float u_alpha;' +
      'void main() { gl_FragColor = texture2D(u_texture, v_uv) * vec4(1.0, 1.0, 1.0, u_alpha); }',
  );
  const solid = program('uniform vec4 u_color; void main() { gl_FragColor = u_color; }');
  const buffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.enableVertexAttribArray(0);
  gl.enableVertexAttribArray(1);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 0);
  gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 16, 8);
  gl.enable(gl.BLEND);
  gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);

  // A rectangle of w x h content units centred on (x, y) units from the content's centre, turned
  // by `angle` degrees, as two triangles in clip space.
  function quad(x, y, w, h, angle) {
    const c = Math.cos((angle * Math.PI) / 180);
    const s = Math.sin((angle * Math.PI) / 180);
    const corners = [
      [-w / 2, -h / 2, 0, 0],
      [w / 2, -h / 2, 1, 0],
      [-w / 2, h / 2, 0, 1],
      [w / 2, h / 2, 1, 1],
    ].map(([dx, dy, u, v]) => [
      ((x + dx * c - dy * s) * scale * 2) / width,
      (-(y + dx * s + dy * c) * scale * 2) / height,
      u,
      v,
    ]);
    const [a, b, cc, d] = corners;
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([...a, ...b, ...cc, ...b, ...d, ...cc]), gl.STREAM_DRAW);
    gl.drawArrays(gl.TRIANGLES, 0, 6);
  }
  function picture(texture, x, y, w, h, angle = 0, alpha = 1) {
    gl.useProgram(textured);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.uniform1f(gl.getUniformLocation(textured, 'u_alpha'), alpha);
    quad(x, y, w, h, angle);
  }
  function fill(color, w, h) {
    gl.useProgram(solid);
    gl.uniform4fv(gl.getUniformLocation(solid, 'u_color'), color);
    quad(0, 0, w, h, 0);
  }

  function load(name) {
    return new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => {
        const texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        resolve(texture);
      };
      image.onerror = () => reject(new Error('cannot load ' + name));
      image.src = 'images/' + name + suffix + '.png';
    });
  }

  // The star burst: stars of 10 to 100 per cent of their 63 units leave the point just above the
  // centre at 125 to 400 units a second in every direction, falling slowly and turning; one that
  // leaves the screen starts again, so that 25 are always in flight.
  function burst(background, star) {
    const launch = (s, now) =>
      Object.assign(s, {
        born: now,
        direction: Math.random() * 2 * Math.PI,
        speed: 125 + Math.random() * 275,
        size: 63 * (0.1 + Math.random() * 0.9),
        turn: Math.random() * 360,
      });
    const stars = Array.from({ length: 25 }, (_, i) => launch({}, -i * 40));
    return (now) => {
      picture(background, 0, 0, 438, 584);
      fill([0, 0, 0, 0.9], 1.1 * contentWidth, 1.1 * contentHeight);
      for (const s of stars) {
        const age = (now - s.born) / 1000;
        const x = Math.cos(s.direction) * s.speed * age;
        const y = -15 + Math.sin(s.direction) * s.speed * age + 0.5 * 75 * age * age;
        if (Math.abs(x) > contentWidth / 2 + 32 || Math.abs(y) > contentHeight / 2 + 32) launch(s, now);
        picture(star, x, y, s.size, s.size, s.turn + 600 * age);
      }
    };
  }

  // The level list: its 279 x 106 rows, one every 105 units, sliding a row and a half up and
  // down again every two seconds.
  function list(background, row) {
    return (now) => {
      picture(background, 0, 0, 438, 584);
      const offset = 160 * Math.sin((now / 2000) * 2 * Math.PI);
      for (let i = -4; i <= 4; ++i) picture(row, 0, i * 105 + offset, 279, 106);
    };
  }

  const pictures = scene === 'list' ? ['background', 'level_openbutton'] : ['background', 'game_star'];
  const ready = Promise.all(pictures.map(load)).then(([background, sprite]) => {
    const draw = scene === 'list' ? list(background, sprite) : burst(background, sprite);
    function frame(now) {
      gl.viewport(0, 0, width, height);
      gl.clearColor(0, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      draw(now);
      requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
  });

  // Frames a second by requestAnimationFrame over `ms`, as the game's page measures its own.
  function measureFrames(ms) {
    return new Promise((resolve) => {
      const stamps = [];
      function tick(now) {
        stamps.push(now);
        if (now - stamps[0] < ms) requestAnimationFrame(tick);
        else {
          const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
          resolve({ frames: gaps.length, fps: (1000 * gaps.length) / (stamps[stamps.length - 1] - stamps[0]) });
        }
      }
      requestAnimationFrame(tick);
    });
  }
  window.floor = { ready, measureFrames, size: [width, height], suffix };
})();

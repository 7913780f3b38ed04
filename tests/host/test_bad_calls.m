function test_bad_calls()
  % Every refused call fails with its identifier and leaves the host working
  % for the next call.
  image = test_image(4, 6);
  calls = {
    'tiltwarp:nargin',    @() tiltwarp()
    'tiltwarp:nargin',    @() tiltwarp(image)
    'tiltwarp:badOption', @() tiltwarp(image, 2, 3)       % a third input is an option
    'tiltwarp:badOption', @() tiltwarp(image, 2, 'Antialias')
    'tiltwarp:badOption', @() tiltwarp(image, 2, 'Antialias', 2)
    'tiltwarp:badOption', @() tiltwarp(image, 2, 'Antialias', 'on')
    'tiltwarp:badOption', @() tiltwarp(image, 2, 'Antialias', [1 1])
    'tiltwarp:nargout',   @() two_outputs(@tiltwarp, image, 2)
    'tiltwarp:badImage',  @() tiltwarp(complex(image, image), 2)
    'tiltwarp:badImage',  @() tiltwarp(sparse(double(image)), 2)
    'tiltwarp:badImage',  @() tiltwarp(sparse(image > 50), 2)
    'tiltwarp:badImage',  @() tiltwarp('text', 2)
    'tiltwarp:badImage',  @() tiltwarp({image}, 2)
    'tiltwarp:badImage',  @() tiltwarp(struct('a', 1), 2)
    'tiltwarp:badImage',  @() tiltwarp(@sin, 2)
    'tiltwarp:badTilt',   @() tiltwarp(image, [])
    'tiltwarp:badTilt',   @() tiltwarp(image, [2 3])
    'tiltwarp:badTilt',   @() tiltwarp(image, 'a')
    'tiltwarp:badTilt',   @() tiltwarp(image, {2})
    'tiltwarp:badTilt',   @() tiltwarp(image, 2 + 1i)
    'tiltwarp:badTilt',   @() tiltwarp(image, sparse(2))
    'tiltwarp:badTilt',   @() tiltwarp(image, 0)
    'tiltwarp:badTilt',   @() tiltwarp(image, -1)
    'tiltwarp:badTilt',   @() tiltwarp(image, NaN)
    'tiltwarp:badTilt',   @() tiltwarp(image, Inf)
    'tiltwarp:badTilt',   @() tiltwarp(image, 1e-50)     % 0 once single
    'tiltwarp:tooLarge',  @() tiltwarp(image, 1e-9)      % 4e9 rows
    'tiltwarp:tooLarge',  @() tiltwarp(zeros(0, 3e9, 'single'), 1)
    'spinwarp:nargin',    @() spinwarp()
    'spinwarp:nargin',    @() spinwarp(image)
    'spinwarp:badOption', @() spinwarp(image, 30, 1)     % a third input is an option
    'spinwarp:nargout',   @() two_outputs(@spinwarp, image, 30)
    'spinwarp:badImage',  @() spinwarp(complex(image), 30)
    'spinwarp:badImage',  @() spinwarp(sparse(double(image)), 30)
    'spinwarp:badImage',  @() spinwarp('text', 30)
    'spinwarp:badImage',  @() spinwarp({image}, 30)
    'spinwarp:badImage',  @() spinwarp(struct('a', 1), 30)
    'spinwarp:badImage',  @() spinwarp(@cos, 30)
    'spinwarp:badAngle',  @() spinwarp(image, [])
    'spinwarp:badAngle',  @() spinwarp(image, [30 40])
    'spinwarp:badAngle',  @() spinwarp(image, 'x')
    'spinwarp:badAngle',  @() spinwarp(image, 30i)
    'spinwarp:badAngle',  @() spinwarp(image, NaN)
    'spinwarp:badAngle',  @() spinwarp(image, Inf)
    'spinwarp:badAngle',  @() spinwarp(image, -Inf)
    'spinwarp:badAngle',  @() spinwarp(image, 1e39)      % Inf once single
    'spinwarp:tooLarge',  @() spinwarp(ones(1, 70000, 'single'), 45)   % canvas > 2^31
    'spinwarp:tooLarge',  @() spinwarp(zeros(3e9, 0, 'single'), 0)
    'tiltwarp:badOption', @() tiltwarp(image, 2, 'crop')      % no spinwarp option
    'spinwarp:nargin',    @() spinwarp('crop')
    'spinwarp:badAngle',  @() spinwarp(image, NaN, 'crop')    % the angle is checked first
    'spinwarp:badImage',  @() spinwarp({image}, 30, 'crop')
    'spinwarp:badOption', @() spinwarp(image, 30, 'turn')
    'spinwarp:badOption', @() spinwarp(image, 30, '')
    'spinwarp:badOption', @() spinwarp(image, 30, 'cropped')
    'spinwarp:badOption', @() spinwarp(image, 30, 'crop', 'x')
    'spinwarp:badOption', @() spinwarp(image, 30, ['cr'; 'op'])       % not a row
    'spinwarp:badOption', @() spinwarp(image, 30, ['crop' char(0)])   % NUL is not cut off
    'spinwarp:badOption', @() spinwarp(image, 30, ['crop' char(0) 'x'])
    'spinwarp:badOption', @() spinwarp(image, 30, "cr\xc3\xb6p")        % not ASCII
    'spinwarp:badOption', @() spinwarp(image, 30, repmat('crop', 1, 500))
    'spinwarp:badOption', @() spinwarp(image, 30, ['Background' blanks(100)])
    'spinwarp:badOption', @() spinwarp(image, 30, {'crop'})
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background')
    'spinwarp:badOption', @() spinwarp(image, 30, 'crop', 'Background')
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background', 'crop')
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background', [])
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background', [1 2])
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background', NaN)
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background', -Inf)
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background', 1e39)   % Inf once single
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background', 1i)
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background', sparse(1))
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background', {1})
    'spinwarp:badOption', @() spinwarp(image, 30, 'Background', 0, 'crop', 2)
    'spinwarp:tooLarge',  @() spinwarp(zeros(3e9, 0, 'single'), 0, 'crop')
  };
  for k = 1:rows(calls)
    [identifier, call] = calls{k, :};
    what = sprintf('%s (%s)', func2str(call), identifier);
    expect_error(call, identifier, what);
    assert(isequal(size(tiltwarp(image, 2)), [2 6]), 'tiltwarp after %s', what);
    assert(isequal(size(spinwarp(image, 90)), [6 4]), 'spinwarp after %s', what);
  end

  % A refused tilt or angle is repeated as the host prints numbers, with what
  % single precision made of it where that is what was refused.
  tilt = 'tiltwarp: the tilt factor must be finite and positive; got ';
  angle = 'spinwarp: the angle must be finite; got ';
  messages = {
    @() tiltwarp(image, -1),            [tilt '-1']
    @() tiltwarp(image, -0.25),         [tilt '-0.25']
    @() tiltwarp(image, int8(-3)),      [tilt '-3']
    @() tiltwarp(image, false),         [tilt '0']
    @() tiltwarp(image, NaN),           [tilt 'NaN']
    @() tiltwarp(image, Inf),           [tilt 'Inf']
    @() tiltwarp(image, 1e-50),         [tilt '1e-50 (0 in single precision)']
    @() spinwarp(image, -Inf),          [angle '-Inf']
    @() spinwarp(image, 1e39, 'crop'),  [angle '1e+39 (Inf in single precision)']
  };
  for k = 1:rows(messages)
    [call, expected] = messages{k, :};
    try
      call();
      error('%s: no error, expected "%s"', func2str(call), expected);
    catch failure
      assert(strcmp(failure.message, expected), '%s: message "%s", expected "%s"', ...
             func2str(call), failure.message, expected);
    end
  end
end

function result = two_outputs(module, image, parameter)
  [result, extra] = module(image, parameter);
end

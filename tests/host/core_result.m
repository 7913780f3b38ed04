function result = core_result(kind, image, parameter, canvas, background)
  % The core's result for IMAGE (single, rows x columns) through the
  % core_reference helper, as a rows x columns single matrix in the host's
  % layout. KIND is 'tilt' or 'spin'; for 'spin', CANVAS ('crop' or 'loose')
  % and BACKGROUND may follow. KIND 'proj' takes as PARAMETER the text of
  % core_reference's projective settings (see core_projective_result).
  helper = getenv('WARP_CORE_REFERENCE');
  assert(!isempty(helper), 'WARP_CORE_REFERENCE is not set');
  input_file = [tempname() '.bin'];
  output_file = [tempname() '.bin'];
  unwind_protect
    fid = fopen(input_file, 'wb');
    fwrite(fid, [columns(image) rows(image)], 'int32');
    fwrite(fid, single(image).', 'single');   % x fastest
    fclose(fid);
    if ischar(parameter)
      settings = parameter;
    else
      settings = sprintf('%.9g', single(parameter));
    end
    command = sprintf('"%s" %s %s "%s" "%s"', helper, kind, settings, input_file, output_file);
    if nargin >= 4
      command = sprintf('%s %s', command, canvas);
    end
    if nargin >= 5
      command = sprintf('%s %.9g', command, single(background));
    end
    [status, text] = system(command);
    assert(status == 0, 'core_reference failed: %s', text);
    fid = fopen(output_file, 'rb');
    size_read = fread(fid, 2, 'int32');
    data = fread(fid, prod(size_read), 'single=>single');
    fclose(fid);
    result = reshape(data, size_read(1), size_read(2)).';
  unwind_protect_cleanup
    if exist(input_file, 'file'), delete(input_file); end
    if exist(output_file, 'file'), delete(output_file); end
  end_unwind_protect
end
